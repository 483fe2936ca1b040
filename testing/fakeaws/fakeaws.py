#!/usr/bin/python3
"""A loopback stand-in for the cloud vendor's services the tool calls.

    fakeaws.py --port N --data FILE --log FILE

Answers from the test data (see operations.py), checks the signature of every signed request with
botocore's signer and the input against botocore's service models, and appends one JSON line per
request to the log. Prints the port it listens on (N=0: a free one) once it is ready.
"""

import argparse
import base64
import hashlib
import json
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import botocore.exceptions
import botocore.session
import botocore.validate

import sigcheck
from operations import OPERATIONS
from protocols import error_reply, rejection_reply

SERVICES = ("cognito-identity", "ssm", "sts", "s3", "lambda", "ecr", "ecs", "secretsmanager")


class State:
    def __init__(self, data, log_path):
        self.data = data
        self.keys = dict(data.get("keys", {}))
        self.revisions = {}  # task definition family -> last registered revision
        self.polls = {}  # "cluster/service" -> DescribeServices answered so far
        self.log_path = log_path
        self.lock = threading.Lock()
        session = botocore.session.get_session()
        self.models = {name: session.get_service_model(name) for name in SERVICES}
        self.by_target = {m.metadata["targetPrefix"]: m for m in self.models.values()
                          if "targetPrefix" in m.metadata}

    def record(self, entry):
        with self.lock, open(self.log_path, "a") as log:
            log.write(json.dumps(entry, default=str) + "\n")


class Unknown(Exception):
    pass


def identify(state, method, path, query, headers, body):
    """(service model, operation name, input params) of a request."""
    target = headers.get("x-amz-target")
    if target:
        prefix, _, operation = target.partition(".")
        if prefix not in state.by_target:
            raise Unknown("unknown target " + target)
        return state.by_target[prefix], operation, json.loads(body or b"{}")
    if method == "POST" and headers.get("content-type", "").startswith(
            "application/x-www-form-urlencoded"):
        form = urllib.parse.parse_qs(body.decode(), keep_blank_values=True)
        params = {k: v[0] for k, v in form.items() if k not in ("Action", "Version")}
        if form.get("Version", [""])[0] != state.models["sts"].api_version:
            raise Unknown("unknown Version")
        return state.models["sts"], form.get("Action", [""])[0], params
    segments = path.split("/")
    if method == "PUT" and path.startswith("/2015-03-31/functions/") and len(segments) == 5 \
            and segments[4] == "code":
        params = json.loads(body or b"{}")
        if "ZipFile" in params:
            params["ZipFile"] = base64.b64decode(params["ZipFile"])
        params["FunctionName"] = urllib.parse.unquote(segments[3])
        return state.models["lambda"], "UpdateFunctionCode", params
    bucket, _, key = path[1:].partition("/")
    params = {"Bucket": urllib.parse.unquote(bucket), "Key": urllib.parse.unquote(key)}
    if method == "GET" and "attributes" in query:
        names = headers.get("x-amz-object-attributes", "")
        params["ObjectAttributes"] = [n.strip() for n in names.split(",") if n.strip()]
        return state.models["s3"], "GetObjectAttributes", params
    if method == "GET":
        return state.models["s3"], "GetObject", params
    raise Unknown("unknown request %s %s" % (method, path))


def loggable(params):
    if isinstance(params.get("ZipFile"), bytes):
        params = dict(params, ZipFile={"size": len(params["ZipFile"]),
                                       "sha256": hashlib.sha256(params["ZipFile"]).hexdigest()})
    return params


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state = None

    def log_message(self, format, *args):  # the request log is the record
        pass

    def _serve(self):
        state = self.state
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        raw_path, _, raw_query = self.path.partition("?")
        query = urllib.parse.parse_qs(raw_query, keep_blank_values=True)
        headers = {k.lower(): v for k, v in self.headers.items()}
        entry = {"method": self.command, "path": raw_path, "query": raw_query,
                 "headers": {k: v for k, v in headers.items() if k != "authorization"},
                 "signed": "authorization" in headers}
        try:
            model, operation, params = identify(state, self.command, raw_path, query, headers,
                                                body)
        except (Unknown, ValueError) as e:
            reply = error_reply("json", 400, "UnknownOperationException", str(e))
            return self._send(reply, dict(entry, status=reply.status, error_code=reply.error_code))
        entry.update(service=model.metadata["serviceId"], operation=operation,
                     params=loggable(params))
        reply = self._answer(state, model, operation, params, raw_path, raw_query, body, entry)
        entry.update(status=reply.status, error_code=reply.error_code)
        self._send(reply, entry)

    def _answer(self, state, model, operation, params, raw_path, raw_query, body, entry):
        service_id = model.metadata["serviceId"]
        protocol = model.protocol
        handler, may_be_unsigned = OPERATIONS.get((service_id, operation), (None, False))
        if handler is None:
            return error_reply(protocol, 400, "UnknownOperationException", operation)
        caller = None
        if entry["signed"] or not may_be_unsigned:
            signing_name = model.metadata.get("signingName", model.endpoint_prefix)
            try:
                with state.lock:
                    keys = dict(state.keys)
                caller = sigcheck.verify(list(self.headers.items()), self.command, raw_path,
                                         raw_query, body, signing_name, keys,
                                         s3=protocol == "rest-xml")
            except sigcheck.Rejection as e:
                return rejection_reply(protocol, e.kind, e.message)
            entry.update(access_key=caller.access_key, region=caller.region,
                         signed_headers=caller.signed_headers)
        try:
            botocore.validate.validate_parameters(params,
                                                  model.operation_model(operation).input_shape)
        except botocore.exceptions.ParamValidationError as e:
            return rejection_reply(protocol, "invalid", str(e))
        forced = state.data.get("errors", {}).get(operation)
        if forced:
            return error_reply(protocol, forced.get("status", 400), forced["code"],
                               forced.get("message", ""))
        with state.lock:
            return handler(state, params, caller)

    def _send(self, reply, entry):
        self.state.record(entry)
        self.send_response(reply.status)
        for name, value in reply.headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(reply.body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(reply.body)

    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = _serve


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--data", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    with open(args.data) as f:
        data = json.load(f)
    Handler.state = State(data, args.log)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
