"""The operations the fake answers, from the test data.

Test data (JSON), every part optional:
  keys:        {access key id: {"secret": ..., "session_token": ...}} accepted for signed calls;
               credentials the fake hands out are added here.
  identity:    {"identity_id", "pool_id", "logins", "credentials": {AccessKeyId, SecretKey,
               SessionToken}} for GetId and GetCredentialsForIdentity; with "pool_id" or
               "logins" set, requests must carry exactly those.
  roles:       {role ARN: {AccessKeyId, SecretAccessKey, SessionToken}} for AssumeRole.
  parameters:  {name: value} for GetParameter.
  session:     {SessionId, StreamUrl, TokenValue} for StartSession; "ResumeTokenValue" the token
               ResumeSession gives (null: none, the session timed out).
  objects:     {"bucket/key": {"content" or "content_base64", "checksum_sha256"}}; without
               "checksum_sha256" the checksum is computed, with null the object has none.
  functions:   [function name, ...] for UpdateFunctionCode.
  errors:      {operation: {"status", "code", "message"}} answered instead, after the signature
               check.
"""

import base64
import hashlib
import json
import time

from protocols import error_reply, json_reply, query_reply, Reply, xml_elements


def _sha256_b64(data):
    return base64.b64encode(hashlib.sha256(data).digest()).decode()


def _register(state, access_key, secret, token):
    state.keys[access_key] = {"secret": secret, "session_token": token}


def _logins_accepted(identity, params):
    logins = params.get("Logins")
    return bool(logins) and logins == identity.get("logins", logins)


def _not_authorized():
    return error_reply("json", 400, "NotAuthorizedException", "Invalid login token.")


def get_id(state, params, caller):
    identity = state.data.get("identity", {})
    if "pool_id" in identity and params.get("IdentityPoolId") != identity["pool_id"]:
        return error_reply("json", 400, "ResourceNotFoundException",
                           "IdentityPool '%s' not found." % params.get("IdentityPoolId"))
    if not _logins_accepted(identity, params):
        return _not_authorized()
    return json_reply({"IdentityId": identity.get("identity_id", "eu-central-1:fake-identity")})


def get_credentials_for_identity(state, params, caller):
    identity = state.data.get("identity", {})
    expected = identity.get("identity_id", "eu-central-1:fake-identity")
    if params.get("IdentityId") != expected:
        return error_reply("json", 400, "ResourceNotFoundException", "Identity not found.")
    if not _logins_accepted(identity, params):
        return _not_authorized()
    creds = identity.get("credentials", {"AccessKeyId": "ASIAIDENTITY",
                                         "SecretKey": "identity-secret",
                                         "SessionToken": "identity-token"})
    _register(state, creds["AccessKeyId"], creds["SecretKey"], creds.get("SessionToken"))
    return json_reply({"IdentityId": expected,
                       "Credentials": dict(creds, Expiration=int(time.time()) + 3600)})


def assume_role(state, params, caller):
    role = state.data.get("roles", {}).get(params.get("RoleArn"))
    if role is None:
        return error_reply("query", 403, "AccessDenied",
                           "User: %s is not authorized to perform: sts:AssumeRole on resource: %s"
                           % (caller.access_key, params.get("RoleArn")))
    _register(state, role["AccessKeyId"], role["SecretAccessKey"], role.get("SessionToken"))
    expiration = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 3600))
    return query_reply("AssumeRole", [
        ("Credentials", [("AccessKeyId", role["AccessKeyId"]),
                         ("SecretAccessKey", role["SecretAccessKey"]),
                         ("SessionToken", role.get("SessionToken", "")),
                         ("Expiration", expiration)]),
        ("AssumedRoleUser", [("AssumedRoleId", "AROAFAKE:" + params["RoleSessionName"]),
                             ("Arn", params["RoleArn"])]),
    ])


def get_parameter(state, params, caller):
    value = state.data.get("parameters", {}).get(params["Name"])
    if value is None:
        return error_reply("json", 400, "ParameterNotFound", "")
    return json_reply({"Parameter": {"Name": params["Name"], "Type": "String", "Value": value,
                                     "Version": 1, "DataType": "text"}})


def start_session(state, params, caller):
    session = state.data.get("session", {})
    return json_reply({
        "SessionId": session.get("SessionId", "orvo-0123456789abcdef0"),
        "StreamUrl": session.get("StreamUrl", "wss://ssmmessages.example/v1/data-channel/s"),
        "TokenValue": session.get("TokenValue", "session-token-value"),
    })


def resume_session(state, params, caller):
    session = state.data.get("session", {})
    answer = {"SessionId": params.get("SessionId"),
              "StreamUrl": session.get("StreamUrl", "wss://ssmmessages.example/v1/data-channel/s")}
    token = session.get("ResumeTokenValue", "resumed-token-value")
    if token is not None:
        answer["TokenValue"] = token
    return json_reply(answer)


def terminate_session(state, params, caller):
    return json_reply({"SessionId": params.get("SessionId")})


def _object(state, params):
    return state.data.get("objects", {}).get(params["Bucket"] + "/" + params["Key"])


def _content(entry):
    if "content_base64" in entry:
        return base64.b64decode(entry["content_base64"])
    return entry.get("content", "").encode()


def _no_such_key():
    return error_reply("rest-xml", 404, "NoSuchKey", "The specified key does not exist.")


def get_object_attributes(state, params, caller):
    entry = _object(state, params)
    if entry is None:
        return _no_such_key()
    content = _content(entry)
    fields = []
    wanted = params["ObjectAttributes"]
    if "ETag" in wanted:
        fields.append(("ETag", hashlib.md5(content).hexdigest()))
    checksum = entry["checksum_sha256"] if "checksum_sha256" in entry else _sha256_b64(content)
    if "Checksum" in wanted and checksum is not None:
        fields.append(("Checksum", [("ChecksumSHA256", checksum)]))
    if "ObjectSize" in wanted:
        fields.append(("ObjectSize", len(content)))
    body = ('<?xml version="1.0" encoding="UTF-8"?>\n<GetObjectAttributesResponse '
            'xmlns="http://s3.amazonaws.com/doc/2006-03-01/">%s</GetObjectAttributesResponse>'
            % xml_elements(fields))
    return Reply(200, body.encode(), {"Content-Type": "application/xml"})


def get_object(state, params, caller):
    entry = _object(state, params)
    if entry is None:
        return _no_such_key()
    return Reply(200, _content(entry), {"Content-Type": "application/octet-stream"})


def update_function_code(state, params, caller):
    name = params["FunctionName"]
    if name not in state.data.get("functions", []):
        return error_reply("rest-json", 404, "ResourceNotFoundException",
                           "Function not found: " + name)
    zip_bytes = params.get("ZipFile", b"")
    return Reply(200, json.dumps({
        "FunctionName": name, "CodeSize": len(zip_bytes), "CodeSha256": _sha256_b64(zip_bytes),
    }).encode(), {"Content-Type": "application/json"})


# (service id, operation) -> (handler, may be unsigned)
OPERATIONS = {
    ("Cognito Identity", "GetId"): (get_id, True),
    ("Cognito Identity", "GetCredentialsForIdentity"): (get_credentials_for_identity, True),
    ("STS", "AssumeRole"): (assume_role, False),
    ("SSM", "GetParameter"): (get_parameter, False),
    ("SSM", "StartSession"): (start_session, False),
    ("SSM", "ResumeSession"): (resume_session, False),
    ("SSM", "TerminateSession"): (terminate_session, False),
    ("S3", "GetObjectAttributes"): (get_object_attributes, False),
    ("S3", "GetObject"): (get_object, False),
    ("Lambda", "UpdateFunctionCode"): (update_function_code, False),
}
