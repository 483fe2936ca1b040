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
  registry:    {"authorizationData": [{authorizationToken, proxyEndpoint}]} for
               GetAuthorizationToken (default: one entry for "AWS:fake-password").
  task_definitions: {family, family:revision or ARN: taskDefinition} for DescribeTaskDefinition;
               RegisterTaskDefinition answers the next revision of the family.
  services:    {"cluster/service": [[deployment, ...], ...]} for UpdateService and
               DescribeServices: the n-th DescribeServices of a service answers the n-th list of
               deployments, the last one again once the sequence is used up.
  secrets:     {secret id: text, or {version stage or version id: text}} for GetSecretValue;
               a plain text is the AWSCURRENT stage.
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


def get_authorization_token(state, params, caller):
    token = base64.b64encode(b"AWS:fake-password").decode()
    return json_reply(state.data.get("registry", {"authorizationData": [
        {"authorizationToken": token,
         "proxyEndpoint": "https://123456789012.dkr.ecr.eu-central-1.amazonaws.com"}]}))


def _ecs_error(code, message):
    return error_reply("json", 400, code, message)


def describe_task_definition(state, params, caller):
    definition = state.data.get("task_definitions", {}).get(params["taskDefinition"])
    if definition is None:
        return _ecs_error("ClientException", "Unable to describe task definition.")
    return json_reply({"taskDefinition": definition})


def register_task_definition(state, params, caller):
    family = params["family"]
    revision = state.revisions.get(family, 0) + 1
    state.revisions[family] = revision
    arn = "arn:aws:ecs:%s:123456789012:task-definition/%s:%d" % (caller.region, family, revision)
    return json_reply({"taskDefinition": dict(params, taskDefinitionArn=arn, revision=revision,
                                              status="ACTIVE")})


def _service_key(params, name):
    return "%s/%s" % (params.get("cluster", "default"), name)


def update_service(state, params, caller):
    key = _service_key(params, params["service"])
    if key not in state.data.get("services", {}):
        return _ecs_error("ServiceNotFoundException", "Service not found.")
    return json_reply({"service": {"serviceName": params["service"], "status": "ACTIVE"}})


def describe_services(state, params, caller):
    services, failures = [], []
    for name in params["services"]:
        key = _service_key(params, name)
        polls = state.data.get("services", {}).get(key)
        if polls is None:
            failures.append({"arn": name, "reason": "MISSING"})
            continue
        count = state.polls.get(key, 0)
        state.polls[key] = count + 1
        services.append({"serviceName": name, "status": "ACTIVE",
                         "deployments": polls[min(count, len(polls) - 1)] if polls else []})
    return json_reply({"services": services, "failures": failures})


def get_secret_value(state, params, caller):
    secret = state.data.get("secrets", {}).get(params["SecretId"])
    if isinstance(secret, str):
        secret = {"AWSCURRENT": secret}
    version = params.get("VersionId") or params.get("VersionStage") or "AWSCURRENT"
    if secret is None or version not in secret:
        return error_reply("json", 400, "ResourceNotFoundException",
                           "Secrets Manager can't find the specified secret.")
    return json_reply({"ARN": params["SecretId"], "Name": params["SecretId"],
                       "SecretString": secret[version], "VersionStages": [version]})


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
    ("ECR", "GetAuthorizationToken"): (get_authorization_token, False),
    ("ECS", "DescribeTaskDefinition"): (describe_task_definition, False),
    ("ECS", "RegisterTaskDefinition"): (register_task_definition, False),
    ("ECS", "UpdateService"): (update_service, False),
    ("ECS", "DescribeServices"): (describe_services, False),
    ("Secrets Manager", "GetSecretValue"): (get_secret_value, False),
}
