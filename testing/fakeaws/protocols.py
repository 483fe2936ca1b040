"""The answer and error shapes of the vendor's protocols, as the fake writes them."""

import json
from xml.sax.saxutils import escape

JSON_CONTENT_TYPE = "application/x-amz-json-1.1"
REQUEST_ID = "00000000-0000-4000-8000-00000000fa4e"

# Error codes per rejection kind and protocol, as the services name them.
REJECTION_CODES = {
    "json": {
        "missing": (400, "MissingAuthenticationTokenException"),
        "bad-key": (400, "UnrecognizedClientException"),
        "bad-token": (400, "UnrecognizedClientException"),
        "bad-signature": (400, "InvalidSignatureException"),
        "invalid": (400, "ValidationException"),
    },
    "rest-json": {
        "missing": (403, "MissingAuthenticationTokenException"),
        "bad-key": (403, "UnrecognizedClientException"),
        "bad-token": (403, "UnrecognizedClientException"),
        "bad-signature": (403, "InvalidSignatureException"),
        "invalid": (400, "InvalidParameterValueException"),
    },
    "query": {
        "missing": (403, "MissingAuthenticationToken"),
        "bad-key": (403, "InvalidClientTokenId"),
        "bad-token": (403, "InvalidClientTokenId"),
        "bad-signature": (403, "SignatureDoesNotMatch"),
        "invalid": (400, "ValidationError"),
    },
    "rest-xml": {
        "missing": (403, "AccessDenied"),
        "bad-key": (403, "InvalidAccessKeyId"),
        "bad-token": (403, "InvalidToken"),
        "bad-signature": (403, "SignatureDoesNotMatch"),
        "bad-payload-hash": (400, "XAmzContentSHA256Mismatch"),
        "invalid": (400, "InvalidArgument"),
    },
}


class Reply:
    def __init__(self, status, body=b"", headers=None, error_code=None):
        self.status = status
        self.body = body
        self.headers = headers or {}
        self.error_code = error_code


def xml_elements(fields):
    """<Name>value</Name> for each (name, value); a value that is a list of pairs nests."""
    out = []
    for name, value in fields:
        inner = xml_elements(value) if isinstance(value, list) else escape(str(value))
        out.append("<%s>%s</%s>" % (name, inner, name))
    return "".join(out)


def json_reply(answer):
    return Reply(200, json.dumps(answer).encode(), {"Content-Type": JSON_CONTENT_TYPE,
                                                     "x-amzn-RequestId": REQUEST_ID})


def query_reply(operation, result_fields):
    body = ('<%sResponse xmlns="https://sts.amazonaws.com/doc/2011-06-15/"><%sResult>%s</%sResult>'
            "<ResponseMetadata><RequestId>%s</RequestId></ResponseMetadata></%sResponse>"
            % (operation, operation, xml_elements(result_fields), operation, REQUEST_ID, operation))
    return Reply(200, body.encode(), {"Content-Type": "text/xml"})


def error_reply(protocol, status, code, message):
    if protocol == "json":
        body = json.dumps({"__type": code, "message": message}).encode()
        headers = {"Content-Type": JSON_CONTENT_TYPE, "x-amzn-RequestId": REQUEST_ID}
    elif protocol == "rest-json":
        body = json.dumps({"Type": "User", "message": message}).encode()
        headers = {"Content-Type": "application/json", "x-amzn-ErrorType": code,
                   "x-amzn-RequestId": REQUEST_ID}
    elif protocol == "query":
        body = ('<ErrorResponse xmlns="https://sts.amazonaws.com/doc/2011-06-15/"><Error>'
                "<Type>Sender</Type>%s</Error><RequestId>%s</RequestId></ErrorResponse>"
                % (xml_elements([("Code", code), ("Message", message)]), REQUEST_ID)).encode()
        headers = {"Content-Type": "text/xml"}
    else:
        body = ('<?xml version="1.0" encoding="UTF-8"?>\n<Error>%s</Error>' % xml_elements(
            [("Code", code), ("Message", message), ("RequestId", REQUEST_ID)])).encode()
        headers = {"Content-Type": "application/xml", "x-amz-request-id": REQUEST_ID}
    return Reply(status, body, headers, error_code=code)


def rejection_reply(protocol, kind, message):
    status, code = REJECTION_CODES[protocol][kind]
    return error_reply(protocol, status, code, message)
