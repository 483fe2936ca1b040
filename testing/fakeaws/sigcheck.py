"""Checks the Signature Version 4 signature of a request the way the vendor's services do.

The signature is recomputed with botocore's own signer, so a mistake in the tool's signer cannot
be mirrored here.
"""

import calendar
import hashlib
import hmac
import re
import time

from botocore.auth import S3SigV4Auth, SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

MAX_SKEW_SECONDS = 15 * 60
AUTH_RE = re.compile(
    r"^AWS4-HMAC-SHA256 Credential=(?P<key>[^/]+)/(?P<date>\d{8})/(?P<region>[^/]+)/"
    r"(?P<service>[^/]+)/aws4_request, ?SignedHeaders=(?P<signed>[a-z0-9;_.-]+), ?"
    r"Signature=(?P<signature>[0-9a-f]{64})$"
)


class Rejection(Exception):
    """A request the service refuses: kind is one of missing, bad-key, bad-token, bad-signature,
    bad-payload-hash."""

    def __init__(self, kind, message):
        super().__init__(message)
        self.kind = kind
        self.message = message


class Signed:
    """What a verified signature says about the caller."""

    def __init__(self, access_key, region, service, signed_headers, session_token):
        self.access_key = access_key
        self.region = region
        self.service = service
        self.signed_headers = signed_headers
        self.session_token = session_token


def _amz_date_seconds(text):
    try:
        return calendar.timegm(time.strptime(text, "%Y%m%dT%H%M%SZ"))
    except ValueError:
        raise Rejection("bad-signature", "Invalid X-Amz-Date: " + text)


def verify(headers, method, raw_path, raw_query, body, service, keys, s3=False):
    """Verifies the request. headers: list of (name, value) as received; keys: access key id to
    {"secret": ..., "session_token": ...}. Returns Signed or raises Rejection."""
    by_name = {}
    for name, value in headers:
        by_name.setdefault(name.lower(), []).append(value)
    auth = by_name.get("authorization", [None])[0]
    if auth is None:
        raise Rejection("missing", "Missing Authentication Token")
    match = AUTH_RE.match(auth)
    if match is None:
        raise Rejection("bad-signature", "Authorization header requires a valid Credential, "
                        "SignedHeaders and Signature.")
    key = match["key"]
    if key not in keys:
        raise Rejection("bad-key", "The security token included in the request is invalid.")
    if match["service"] != service:
        raise Rejection("bad-signature",
                        "Credential should be scoped to correct service: '%s'." % service)
    signed = match["signed"].split(";")
    for required in ("host", "x-amz-date"):
        if required not in signed:
            raise Rejection("bad-signature", "'%s' must be a signed header." % required)
    amz_date = by_name.get("x-amz-date", [""])[0]
    if amz_date[:8] != match["date"]:
        raise Rejection("bad-signature", "Date in Credential scope does not match X-Amz-Date.")
    if abs(time.time() - _amz_date_seconds(amz_date)) > MAX_SKEW_SECONDS:
        raise Rejection("bad-signature", "Signature expired: %s is now out of range." % amz_date)

    expected_token = keys[key].get("session_token") or ""
    token = by_name.get("x-amz-security-token", [""])[0]
    if token != expected_token or (token and "x-amz-security-token" not in signed):
        raise Rejection("bad-token", "The security token included in the request is invalid.")

    if s3:
        content_hash = by_name.get("x-amz-content-sha256", [None])[0]
        if content_hash is None:
            raise Rejection("bad-payload-hash",
                            "Missing required header for this request: x-amz-content-sha256")
        if content_hash != "UNSIGNED-PAYLOAD" and content_hash != hashlib.sha256(body).hexdigest():
            raise Rejection("bad-payload-hash", "The provided 'x-amz-content-sha256' header does "
                            "not match what was computed.")

    # The canonical request is made of the headers the caller named, as they arrived.
    request = AWSRequest(
        method=method,
        url="http://%s%s%s" % (by_name.get("host", [""])[0], raw_path,
                               "?" + raw_query if raw_query else ""),
        data=body,
    )
    for name in signed:
        for value in by_name.get(name, []):
            request.headers.add_header(name, value)
    credentials = Credentials(key, keys[key]["secret"], expected_token or None)
    signer = (S3SigV4Auth if s3 else SigV4Auth)(credentials, service, match["region"])
    request.context["timestamp"] = amz_date
    canonical = signer.canonical_request(request)
    string_to_sign = signer.string_to_sign(request, canonical)
    signature = signer.signature(string_to_sign, request)
    if not hmac.compare_digest(signature, match["signature"]):
        raise Rejection(
            "bad-signature",
            "The request signature we calculated does not match the signature you provided. "
            "Check your AWS Secret Access Key and signing method. Consult the service "
            "documentation for details.\n\nThe Canonical String for this request should have "
            "been\n'%s'\n\nThe String-to-Sign should have been\n'%s'\n"
            % (canonical, string_to_sign))
    return Signed(key, match["region"], service, signed, token)
