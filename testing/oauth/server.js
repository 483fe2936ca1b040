// The sign-in domain of the tests: oauth2-mock-server's endpoints mounted under "/oauth2", with
// the few behaviours the tests switch on. Prints the bound port on standard output once it takes
// requests; every request (and every token answer) goes to the --log file, one JSON object a line.
//
//   node server.js --port 0 --log FILE [--client-id ID --client-secret S] [--client-auth form]
//                  [--refuse-refresh] [--refresh-without-id-token] [--no-expiry]
//                  [--expires-in SECONDS] [--authorize-error CODE]
'use strict';

const fs = require('node:fs');
const express = require('express');
const { OAuth2Server } = require('oauth2-mock-server');

function parseArgs(argv) {
  const options = { port: 0, log: null, clientAuth: 'any' };
  const flags = {
    '--refuse-refresh': 'refuseRefresh',
    '--refresh-without-id-token': 'refreshWithoutIdToken',
    '--no-expiry': 'noExpiry',
  };
  const values = {
    '--port': 'port',
    '--log': 'log',
    '--client-id': 'clientId',
    '--client-secret': 'clientSecret',
    '--client-auth': 'clientAuth',
    '--expires-in': 'expiresIn',
    '--authorize-error': 'authorizeError',
  };
  for (let i = 0; i < argv.length; i++) {
    if (flags[argv[i]]) {
      options[flags[argv[i]]] = true;
    } else if (values[argv[i]] && i + 1 < argv.length) {
      options[values[argv[i]]] = argv[++i];
    } else {
      throw new Error(`unknown argument ${argv[i]}`);
    }
  }
  if (!options.log) throw new Error('--log is required');
  return options;
}

const options = parseArgs(process.argv.slice(2));
const logFd = fs.openSync(options.log, 'w', 0o600);
function record(entry) {
  fs.writeSync(logFd, JSON.stringify(entry) + '\n');
}

function decodeBasicPart(text) {
  return decodeURIComponent(text.replace(/\+/g, ' '));
}

// The client's identifier and secret, from the Basic header or the form.
function clientOf(req) {
  const header = req.headers.authorization || '';
  if (header.startsWith('Basic ')) {
    const plain = Buffer.from(header.slice(6), 'base64').toString();
    const colon = plain.indexOf(':');
    return {
      via: 'basic',
      id: decodeBasicPart(plain.slice(0, colon)),
      secret: decodeBasicPart(plain.slice(colon + 1)),
    };
  }
  return { via: 'form', id: req.body.client_id, secret: req.body.client_secret };
}

function refuse(res, status, error, description) {
  const body = { error };
  if (description) body.error_description = description;
  return res.status(status).json(body);
}

// Codes issued by the authorisation endpoint, with their PKCE challenge; each is good once.
const codes = new Map();

async function main() {
  const server = new OAuth2Server();
  await server.issuer.keys.generate('RS256');
  const service = server.service;

  service.on('beforeAuthorizeRedirect', (redirect, req) => {
    const code = redirect.url.searchParams.get('code');
    if (options.authorizeError) {
      redirect.url.searchParams.delete('code');
      redirect.url.searchParams.set('error', options.authorizeError);
      redirect.url.searchParams.set('error_description', 'The user declined the sign-in');
      return;
    }
    if (code) codes.set(code, { challenge: req.query.code_challenge });
  });

  service.on('beforeResponse', (answer, req) => {
    const grant = req.body.grant_type;
    if (options.noExpiry) delete answer.body.expires_in;
    if (options.expiresIn) answer.body.expires_in = Number(options.expiresIn);
    if (grant === 'refresh_token' && options.refreshWithoutIdToken) delete answer.body.id_token;
    record({ answer: answer.body, status: answer.statusCode });
  });

  const app = express();
  app.disable('x-powered-by');
  app.use('/oauth2', express.urlencoded({ extended: false }), (req, res, next) => {
    record({
      method: req.method,
      path: req.path,
      query: req.query,
      authorization: req.headers.authorization || null,
      body: req.body || {},
    });
    if (req.method !== 'POST' || req.path !== '/token') return next();
    const grant = req.body.grant_type;
    const client = clientOf(req);
    if (options.clientAuth === 'form' && client.via === 'basic') {
      return refuse(res, 401, 'invalid_client', 'client authentication must use the form');
    }
    if (grant === 'client_credentials' && options.clientSecret !== undefined &&
        (client.id !== options.clientId || client.secret !== options.clientSecret)) {
      return refuse(res, 401, 'invalid_client', 'unknown client or wrong secret');
    }
    if (grant === 'refresh_token' && options.refuseRefresh) {
      return refuse(res, 400, 'invalid_grant', 'refresh token expired');
    }
    if (grant === 'authorization_code') {
      const issued = codes.get(req.body.code);
      if (!issued) return refuse(res, 400, 'invalid_grant', 'unknown authorization code');
      codes.delete(req.body.code);
      // The mock checks the verifier only when one is sent; a challenged code needs one.
      if (issued.challenge && !req.body.code_verifier) {
        return refuse(res, 400, 'invalid_grant', 'code_verifier required');
      }
    }
    return next();
  }, service.requestHandler);

  const listener = app.listen(Number(options.port), '127.0.0.1', () => {
    const port = listener.address().port;
    server.issuer.url = `http://127.0.0.1:${port}/oauth2`;
    process.stdout.write(`${port}\n`);
  });
}

process.on('SIGTERM', () => process.exit(0));
process.on('SIGINT', () => process.exit(0));
main().catch((error) => {
  process.stderr.write(`sign-in peer: ${error.message}\n`);
  process.exit(1);
});
