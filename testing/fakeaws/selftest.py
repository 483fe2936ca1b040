#!/usr/bin/python3
"""The fake answers the vendor's own client (botocore) and refuses what the services refuse."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import warnings

import botocore.config
import botocore.exceptions
import botocore.session

HERE = os.path.dirname(os.path.abspath(__file__))

DATA = {
    "keys": {"AKIDSTATIC": {"secret": "static-secret"}},
    "identity": {"identity_id": "eu-central-1:1111", "pool_id": "eu-central-1:pool",
                 "logins": {"issuer": "id-token"},
                 "credentials": {"AccessKeyId": "ASIAID", "SecretKey": "id-secret",
                                 "SessionToken": "id-token-session"}},
    "roles": {"arn:aws:iam::123456789012:role/Ops": {
        "AccessKeyId": "ASIAROLE", "SecretAccessKey": "role-secret", "SessionToken": "role-tok"}},
    "parameters": {"/bastion/instance-id": "i-0123"},
    "objects": {"bucket/dir/file name": {"content": "hello"},
                "bucket/nosum": {"content": "x", "checksum_sha256": None}},
    "functions": ["fn"],
    "task_definitions": {"api": {"family": "api", "containerDefinitions": [
        {"name": "api", "image": "repo/api:1"}]}},
    "services": {"prod/api": [[{"status": "PRIMARY", "desiredCount": 1, "runningCount": 0}],
                              [{"status": "PRIMARY", "desiredCount": 1, "runningCount": 1}]]},
    "secrets": {"db": "s3cret"},
}


class FakeAwsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        data = os.path.join(cls.dir.name, "data.json")
        cls.log = os.path.join(cls.dir.name, "log.jsonl")
        with open(data, "w") as f:
            json.dump(DATA, f)
        cls.proc = subprocess.Popen(
            [sys.executable, "-B", os.path.join(HERE, "fakeaws.py"), "--port", "0", "--data", data,
             "--log", cls.log], stdout=subprocess.PIPE, text=True)
        cls.url = "http://127.0.0.1:%s" % cls.proc.stdout.readline().strip()
        cls.session = botocore.session.get_session()

    @classmethod
    def tearDownClass(cls):
        cls.proc.terminate()
        cls.proc.wait()
        cls.proc.stdout.close()
        cls.dir.cleanup()

    def setUp(self):
        # botocore keeps its pooled connections open until the interpreter ends.
        warnings.simplefilter("ignore", ResourceWarning)

    def client(self, service, key="AKIDSTATIC", secret="static-secret", token=None, **config):
        return self.session.create_client(
            service, region_name="eu-central-1", endpoint_url=self.url, aws_access_key_id=key,
            aws_secret_access_key=secret, aws_session_token=token,
            config=botocore.config.Config(retries={"max_attempts": 0}, **config))

    def last_request(self):
        with open(self.log) as f:
            return json.loads(f.readlines()[-1])

    def test_ssm_get_parameter(self):
        answer = self.client("ssm").get_parameter(Name="/bastion/instance-id")
        self.assertEqual(answer["Parameter"]["Value"], "i-0123")
        logged = self.last_request()
        self.assertEqual((logged["service"], logged["operation"], logged["region"]),
                         ("SSM", "GetParameter", "eu-central-1"))

    def test_missing_parameter(self):
        with self.assertRaises(botocore.exceptions.ClientError) as e:
            self.client("ssm").get_parameter(Name="/nothing")
        self.assertEqual(e.exception.response["Error"]["Code"], "ParameterNotFound")

    def test_wrong_secret_is_refused_in_each_protocol(self):
        cases = [("ssm", lambda c: c.get_parameter(Name="/x"), "InvalidSignatureException"),
                 ("sts", lambda c: c.assume_role(RoleArn="arn:aws:iam::1:role/x",
                                                 RoleSessionName="orvo"), "SignatureDoesNotMatch"),
                 ("s3", lambda c: c.get_object(Bucket="bucket", Key="nosum"),
                  "SignatureDoesNotMatch")]
        for service, call, code in cases:
            with self.subTest(service=service):
                with self.assertRaises(botocore.exceptions.ClientError) as e:
                    call(self.client(service, secret="wrong"))
                self.assertEqual(e.exception.response["Error"]["Code"], code)

    def test_unknown_key_and_missing_token(self):
        with self.assertRaises(botocore.exceptions.ClientError) as e:
            self.client("ssm", key="AKIDUNKNOWN").get_parameter(Name="/x")
        self.assertEqual(e.exception.response["Error"]["Code"], "UnrecognizedClientException")

    def test_identity_role_chain(self):
        cognito = self.session.create_client(
            "cognito-identity", region_name="eu-central-1", endpoint_url=self.url,
            config=botocore.config.Config(signature_version=botocore.UNSIGNED))
        logins = {"issuer": "id-token"}
        identity = cognito.get_id(IdentityPoolId="eu-central-1:pool", Logins=logins)["IdentityId"]
        self.assertFalse(self.last_request()["signed"])
        creds = cognito.get_credentials_for_identity(IdentityId=identity, Logins=logins)
        c = creds["Credentials"]
        sts = self.client("sts", key=c["AccessKeyId"], secret=c["SecretKey"],
                          token=c["SessionToken"])
        role = sts.assume_role(RoleArn="arn:aws:iam::123456789012:role/Ops",
                               RoleSessionName="orvo")["Credentials"]
        self.assertEqual(role["AccessKeyId"], "ASIAROLE")
        ssm = self.client("ssm", key="ASIAROLE", secret="role-secret", token="role-tok")
        session = ssm.start_session(Target="i-0123", DocumentName="doc",
                                    Parameters={"host": ["h"]})
        self.assertTrue(session["SessionId"])
        with self.assertRaises(botocore.exceptions.ClientError) as e:
            self.client("ssm", key="ASIAROLE", secret="role-secret").get_parameter(Name="/x")
        self.assertEqual(e.exception.response["Error"]["Code"], "UnrecognizedClientException")

    def test_s3_objects(self):
        s3 = self.client("s3", s3={"addressing_style": "path"})
        body = s3.get_object(Bucket="bucket", Key="dir/file name")["Body"].read()
        self.assertEqual(body, b"hello")
        attrs = s3.get_object_attributes(Bucket="bucket", Key="dir/file name",
                                         ObjectAttributes=["Checksum"])
        self.assertEqual(attrs["Checksum"]["ChecksumSHA256"],
                         "LPJNul+wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ=")
        attrs = s3.get_object_attributes(Bucket="bucket", Key="nosum",
                                         ObjectAttributes=["Checksum"])
        self.assertNotIn("Checksum", attrs)

    def test_lambda_update_function_code(self):
        answer = self.client("lambda").update_function_code(FunctionName="fn", ZipFile=b"zip")
        self.assertEqual(answer["CodeSize"], 3)

    def test_container_registry_service_and_secret_calls(self):
        token = self.client("ecr").get_authorization_token()["authorizationData"][0]
        self.assertTrue(token["authorizationToken"])
        ecs = self.client("ecs")
        definition = ecs.describe_task_definition(taskDefinition="api")["taskDefinition"]
        arn = ecs.register_task_definition(
            family="api", containerDefinitions=definition["containerDefinitions"])
        self.assertTrue(arn["taskDefinition"]["taskDefinitionArn"].endswith(":1"))
        ecs.update_service(cluster="prod", service="api", forceNewDeployment=True)
        counts = [ecs.describe_services(cluster="prod", services=["api"])["services"][0]
                  ["deployments"][0]["runningCount"] for _ in range(3)]
        self.assertEqual(counts, [0, 1, 1])
        secrets = self.client("secretsmanager")
        self.assertEqual(secrets.get_secret_value(SecretId="db")["SecretString"], "s3cret")
        with self.assertRaises(botocore.exceptions.ClientError) as e:
            secrets.get_secret_value(SecretId="db", VersionStage="AWSPREVIOUS")
        self.assertEqual(e.exception.response["Error"]["Code"], "ResourceNotFoundException")


if __name__ == "__main__":
    unittest.main()
