#!/usr/bin/env node
// Simulator of the core service's GraphQL interface, for tests and the demo.
// Usage: node server.js [--port N]   (N = 0 or absent: a free port)
// Needs Debian's node-graphql: run with NODE_PATH=/usr/share/nodejs.
// Prints "listening on 127.0.0.1:{port}" once it accepts connections.
// See ../README.md for the control interface.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { GraphQLError, buildSchema, execute, getOperationAST, parse, validate } = require('graphql');

const schema = buildSchema(fs.readFileSync(path.join(__dirname, 'schema.graphql'), 'utf8'));

// The account the control panel falls back to when it has no stored one.
const DEFAULT_ACCOUNTS = [{ phoneNumber: '0912345678', password: 'Birch@1987$' }];

function freshState() {
  return {
    accounts: DEFAULT_ACCOUNTS.map((a) => ({ ...a })),
    devices: [],
    nextOrderNumber: 1,
    accessTokens: new Set(),
    refreshTokens: new Set(),
    issuedTokens: [], // every token ever handed out, valid or not
    refuseSignIn: false,
    refuseRefresh: false,
    nullFields: [], // root fields that answer null
    omitFields: [], // keys removed from every object of the answer's data
    faults: [],
    requests: [],
  };
}

let state = freshState();

function newToken(kind) {
  return `sim-${kind}-${crypto.randomBytes(12).toString('hex')}`;
}

function issueTokens() {
  const accessToken = newToken('access');
  const refreshToken = newToken('refresh');
  state.accessTokens.add(accessToken);
  state.refreshTokens.add(refreshToken);
  state.issuedTokens.push(accessToken, refreshToken);
  return { accessToken, refreshToken };
}

function fail(message, code) {
  return new GraphQLError(message, { extensions: { code } });
}

function requireSignedIn(context) {
  const match = /^Bearer (.+)$/.exec(context.authorization || '');
  if (!match || !state.accessTokens.has(match[1]))
    throw fail('Unauthorized: the access token is missing, invalid or expired', 'UNAUTHENTICATED');
}

function findDevice(deviceId) {
  return state.devices.find((d) => d.deviceId === deviceId);
}

function answersNull(field) {
  return state.nullFields.includes(field);
}

const root = {
  userLogin({ input }) {
    const known = state.accounts.some((a) => a.phoneNumber === input.phoneNumber && a.password === input.password);
    if (state.refuseSignIn || !known) throw fail('Invalid phone number or password', 'BAD_USER_INPUT');
    const tokens = issueTokens();
    return answersNull('userLogin') ? null : tokens;
  },
  userRefreshToken({ input }) {
    if (state.refuseRefresh || !state.refreshTokens.has(input.refreshToken))
      throw fail('Refresh token is invalid or expired', 'UNAUTHENTICATED');
    state.refreshTokens.delete(input.refreshToken);
    const tokens = issueTokens();
    return answersNull('userRefreshToken') ? null : tokens;
  },
  getAllKepwareDevices(_args, context) {
    requireSignedIn(context);
    if (answersNull('getAllKepwareDevices')) return null;
    return [...state.devices].sort((a, b) => a.orderNumber - b.orderNumber);
  },
  createKepwareDevice({ input }, context) {
    requireSignedIn(context);
    if (findDevice(input.deviceId)) throw fail(`Device ${input.deviceId} already exists`, 'BAD_USER_INPUT');
    const device = { deviceId: input.deviceId, orderNumber: state.nextOrderNumber++, port: input.port };
    state.devices.push(device);
    return answersNull('createKepwareDevice') ? null : device;
  },
  updateKepwareDevicePort({ deviceId, port }, context) {
    requireSignedIn(context);
    const device = findDevice(deviceId);
    if (!device) throw fail(`Device ${deviceId} not found`, 'NOT_FOUND');
    device.port = port;
    return answersNull('updateKepwareDevicePort') ? null : device;
  },
  removeKepwareDevice({ deviceId }, context) {
    requireSignedIn(context);
    const before = state.devices.length;
    state.devices = state.devices.filter((d) => d.deviceId !== deviceId);
    return answersNull('removeKepwareDevice') ? null : state.devices.length < before;
  },
};

function omitKeys(value) {
  if (Array.isArray(value)) return value.map(omitKeys);
  if (value === null || typeof value !== 'object') return value;
  const copy = {};
  for (const [key, inner] of Object.entries(value)) {
    if (!state.omitFields.includes(key)) copy[key] = omitKeys(inner);
  }
  return copy;
}

// The first fault rule for this operation, counted; nothing when none applies.
function takeFault(operationName) {
  const rule = state.faults.find(
    (r) => (r.operation === undefined || r.operation === operationName) && (r.times === undefined || r.times > 0),
  );
  if (rule && rule.times !== undefined) rule.times -= 1;
  return rule;
}

function sendJson(res, status, body) {
  if (res.destroyed) return;
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(body));
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Checks the request against the schema. Returns the parsed document, or
// nothing after answering with the problems (the request is then recorded as
// invalid).
function checkRequest(req, body, record, res) {
  const problems = [];
  if (!/^application\/json\b/.test(req.headers['content-type'] || ''))
    problems.push(`Content-Type is ${JSON.stringify(req.headers['content-type'] || '')}, not application/json`);
  let document;
  if (typeof body.query !== 'string') problems.push('"query" is missing or not a text');
  else {
    try {
      document = parse(body.query);
      problems.push(...validate(schema, document).map((e) => e.message));
    } catch (error) {
      problems.push(error.message);
    }
  }
  if (document) {
    const operation = getOperationAST(document, body.operationName);
    if (!operation) problems.push(`No operation named ${JSON.stringify(body.operationName)} in the document`);
    else if (operation.name && body.operationName !== operation.name.value)
      problems.push(`"operationName" is ${JSON.stringify(body.operationName)}, the document names ${operation.name.value}`);
    record.documentOperationName = operation && operation.name ? operation.name.value : null;
  }
  if (body.variables !== undefined && (body.variables === null || typeof body.variables !== 'object'))
    problems.push('"variables" is not an object');
  if (problems.length === 0) return document;
  record.valid = false;
  record.problems = problems;
  sendJson(res, 200, { errors: problems.map((message) => ({ message, extensions: { code: 'GRAPHQL_VALIDATION_FAILED' } })) });
  return undefined;
}

async function answerFault(rule, req, res) {
  // "{authorization}" in a message stands for the Authorization header received.
  const message = (rule.message || '').replaceAll('{authorization}', req.headers.authorization || '');
  switch (rule.respond) {
    case 'graphqlError':
      sendJson(res, 200, {
        errors: [{ message: message || 'Unauthenticated', extensions: { code: rule.code || 'UNAUTHENTICATED' } }],
        data: null,
      });
      return true;
    case 'http':
      if (res.destroyed) return true;
      if (message) sendJson(res, rule.status, { errors: [{ message }] });
      else {
        res.writeHead(rule.status, { 'Content-Type': 'text/plain' });
        res.end(http.STATUS_CODES[rule.status] || 'error');
      }
      return true;
    case 'malformed':
      if (res.destroyed) return true;
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end('<html>this is not JSON');
      return true;
    case 'nullData':
      sendJson(res, 200, { data: null });
      return true;
    case 'body':
      sendJson(res, 200, rule.body);
      return true;
    case 'close':
      req.socket.destroy();
      return true;
    default:
      return false; // a delay only
  }
}

async function handleGraphql(req, res) {
  const text = await readBody(req);
  const record = {
    operationName: null,
    documentOperationName: null,
    variables: null,
    authorization: req.headers.authorization || null,
    valid: true,
    problems: [],
  };
  state.requests.push(record);
  let body;
  try {
    body = JSON.parse(text);
  } catch (error) {
    record.valid = false;
    record.problems = ['The body is not JSON'];
    sendJson(res, 400, { errors: [{ message: 'The body is not JSON' }] });
    return;
  }
  record.operationName = body.operationName === undefined ? null : body.operationName;
  record.variables = body.variables === undefined ? null : body.variables;

  const document = checkRequest(req, body, record, res);
  if (!document) return;

  const rule = takeFault(record.documentOperationName);
  if (rule && rule.delayMs) await sleep(rule.delayMs);
  if (rule && (await answerFault(rule, req, res))) return;

  const result = await execute({
    schema,
    document,
    rootValue: root,
    contextValue: { authorization: record.authorization },
    variableValues: body.variables || {},
    operationName: body.operationName,
  });
  if (!('data' in result)) {
    // Variables that do not fit the operation: a fault of the caller.
    record.valid = false;
    record.problems = result.errors.map((e) => e.message);
  }
  const answer = {};
  if (result.errors) answer.errors = result.errors.map((e) => e.toJSON());
  if ('data' in result) answer.data = omitKeys(result.data);
  sendJson(res, 200, answer);
}

function applyControl(command) {
  if (command.reset) state = freshState();
  if (command.clearRequests) state.requests = [];
  if (command.clearFaults) state.faults = [];
  if (command.accounts) state.accounts = command.accounts;
  if (command.devices) {
    state.devices = command.devices.map((d) => ({ ...d }));
    state.nextOrderNumber = state.devices.reduce((n, d) => Math.max(n, (d.orderNumber || 0) + 1), 1);
  }
  if (command.expireTokens) state.accessTokens.clear();
  if (command.expireRefreshTokens) state.refreshTokens.clear();
  for (const key of ['refuseSignIn', 'refuseRefresh', 'nullFields', 'omitFields'])
    if (command[key] !== undefined) state[key] = command[key];
  if (command.faults) state.faults.push(...command.faults.map((r) => ({ ...r })));
}

async function handleControl(req, res) {
  if (req.method === 'GET' && req.url === '/control/requests') return sendJson(res, 200, state.requests);
  if (req.method === 'GET' && req.url === '/control/state')
    return sendJson(res, 200, {
      devices: state.devices,
      accessTokens: [...state.accessTokens],
      refreshTokens: [...state.refreshTokens],
      issuedTokens: state.issuedTokens,
    });
  if (req.method === 'POST' && req.url === '/control') {
    let command;
    try {
      command = JSON.parse(await readBody(req));
    } catch (error) {
      return sendJson(res, 400, { error: 'The body is not JSON' });
    }
    applyControl(command);
    return sendJson(res, 200, { ok: true });
  }
  return sendJson(res, 404, { error: `No control at ${req.method} ${req.url}` });
}

const server = http.createServer((req, res) => {
  const handler = req.url.startsWith('/control')
    ? handleControl
    : req.url === '/graphql' && req.method === 'POST'
      ? handleGraphql
      : async (_req, r) => sendJson(r, 404, { errors: [{ message: 'POST /graphql' }] });
  handler(req, res).catch((error) => {
    console.error(error);
    sendJson(res, 500, { errors: [{ message: 'Internal simulator error' }] });
  });
});

function portArgument(argv) {
  const at = argv.indexOf('--port');
  if (at === -1) return 0;
  const port = Number(argv[at + 1]);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node server.js [--port N]');
    process.exit(2);
  }
  return port;
}

server.listen(portArgument(process.argv.slice(2)), '127.0.0.1', () => {
  console.log(`listening on 127.0.0.1:${server.address().port}`);
});
process.on('SIGTERM', () => process.exit(0));
