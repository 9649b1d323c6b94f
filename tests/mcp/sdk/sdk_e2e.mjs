// orvix-mcp driven by the official TypeScript MCP SDK: its Client over a StdioClientTransport
// against the synthetic host (orvix-ai-host). The SDK validates every response it reads
// (results against their schemas, structuredContent against a tool's outputSchema); the
// checks here add what the SDK cannot know. Exits 0 when everything held, 1 otherwise.
//
// usage: node sdk_e2e.mjs ORVIX_MCP ORVIX_AI_HOST
// The invitation (it holds the session token) is never printed; every text this script
// prints passes through redact().

import { spawn } from 'node:child_process';
import { inflateSync } from 'node:zlib';
import assert from 'node:assert/strict';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [mcpPath, hostPath] = process.argv.slice(2);
if (!mcpPath || !hostPath) {
  console.error('usage: node sdk_e2e.mjs ORVIX_MCP ORVIX_AI_HOST');
  process.exit(2);
}

const WIDTH = 800;
const HEIGHT = 600;
const SEVEN_TOOLS = [
  'remote_observe', 'remote_wait_for', 'remote_wait_change', 'remote_locate',
  'remote_release', 'remote_act_and_wait', 'remote_act',
];

let secret = null;  // the session token, once known
const redact = (text) => {
  const s = String(text);
  return secret ? s.split(secret).join('<token>') : s;
};

// The host's first output line: its invitation.
function startHost() {
  const host = spawn(hostPath, ['--width', String(WIDTH), '--height', String(HEIGHT)], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const invitation = new Promise((resolve, reject) => {
    let buffered = '';
    const timer = setTimeout(() => reject(new Error('no invitation from orvix-ai-host')), 10000);
    host.on('error', (e) => { clearTimeout(timer); reject(e); });
    host.on('exit', () => { clearTimeout(timer); reject(new Error('orvix-ai-host ended early')); });
    host.stdout.setEncoding('utf8');
    host.stdout.on('data', (chunk) => {
      buffered += chunk;
      const lf = buffered.indexOf('\n');
      if (lf >= 0) {
        clearTimeout(timer);
        resolve(buffered.slice(0, lf));
      }
    });
  });
  return { host, invitation };
}

// Strict standard Base64 with padding, no line breaks.
function decodeBase64(data) {
  assert.equal(typeof data, 'string');
  assert.ok(data.length > 0 && data.length % 4 === 0, 'Base64 length');
  assert.match(data, /^[A-Za-z0-9+/]*={0,2}$/, 'Base64 alphabet');
  const bytes = Buffer.from(data, 'base64');
  assert.equal(bytes.toString('base64'), data, 'canonical Base64');
  return bytes;
}

// A PNG file: signature, IHDR (RGBA, 8 bits, no interlace), IDAT holding every row.
function checkPng(bytes, width, height) {
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'PNG signature');
  let at = 8;
  const idat = [];
  let header = null;
  let ended = false;
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = {
        width: body.readUInt32BE(0), height: body.readUInt32BE(4),
        depth: body[8], colour: body[9], interlace: body[12],
      };
    } else if (type === 'IDAT') {
      idat.push(body);
    } else if (type === 'IEND') {
      ended = true;
    }
    at += 12 + length;
  }
  assert.ok(ended && at === bytes.length, 'PNG chunks end with IEND');
  assert.deepEqual(header, { width, height, depth: 8, colour: 6, interlace: 0 });
  const raw = inflateSync(Buffer.concat(idat));
  assert.equal(raw.length, height * (1 + width * 4), 'PNG rows');
}

// A structured result: its one text item holds the compact form of structuredContent.
function structured(result) {
  assert.notEqual(result.isError, true, 'not an error result');
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result.structuredContent;
}

async function run() {
  const { host, invitation } = startHost();
  const hostExit = new Promise((resolve) => host.on('exit', (code) => resolve(code)));
  const line = await invitation;
  secret = line.slice(line.lastIndexOf('.') + 1);
  assert.match(line, /^orvix\+ai:\/\/127\.0\.0\.1:\d+#[0-9a-f]{64}\.[0-9a-f]{64}$/, 'invitation form');

  // Only the wrapper shell reads the invitation; orvix-mcp gets it as its first input line.
  const transport = new StdioClientTransport({
    command: 'sh',
    args: ['-c', '{ printf "%s\\n" "$ORVIX_INVITATION"; exec cat; } | exec "$0" --invite-stdin', mcpPath],
    env: { ORVIX_INVITATION: line },
    stderr: 'pipe',
  });
  let stderr = '';
  transport.stderr.setEncoding('utf8');
  transport.stderr.on('data', (chunk) => { stderr += chunk; });

  const client = new Client({ name: 'orvix-sdk-e2e', version: '1.0.0' });
  let serverExit = null;
  try {
    await client.connect(transport);
    // Not public API: the exit status of the spawned wrapper (orvix-mcp's, by exec).
    const child = transport._process;
    assert.ok(child, 'transport process');
    serverExit = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

    assert.deepEqual(client.getServerVersion(), { name: 'Velmora Remote', version: '0.4.0' });
    assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });

    const { tools } = await client.listTools();
    assert.deepEqual(tools.map((t) => t.name), SEVEN_TOOLS);

    const observed = await client.callTool({ name: 'remote_observe', arguments: {} });
    assert.notEqual(observed.isError, true, 'observe succeeded');
    assert.equal(observed.structuredContent, undefined);
    assert.equal(observed.content.length, 2);
    const [text, image] = observed.content;
    assert.equal(text.type, 'text');
    const metadata = JSON.parse(text.text);
    assert.deepEqual(Object.keys(metadata), ['controls', 'frame', 'ok', 'stats', 'window']);
    assert.equal(metadata.ok, true);
    assert.equal(image.type, 'image');
    assert.equal(image.mimeType, 'image/png');
    checkPng(decodeBase64(image.data), WIDTH, HEIGHT);

    const waited = structured(await client.callTool({
      name: 'remote_wait_for', arguments: { name: 'Submit', role: 'button' },
    }));
    assert.equal(waited.ok, true, 'wait_for found the button');
    assert.equal(waited.control.id, 'submit');
    assert.equal(typeof waited.frame, 'string');

    // outputSchema tools: the SDK checks structuredContent against the schema.
    const verified = structured(await client.callTool({
      name: 'remote_act_and_wait',
      arguments: { frame: waited.frame, control_id: 'submit', op: 'invoke', expect: { name: 'Submit pressed' } },
    }));
    assert.equal(verified.ok, true);
    assert.equal(verified.acknowledged, true);
    assert.equal(verified.verified, true);

    const acted = structured(await client.callTool({
      name: 'remote_act',
      arguments: { frame: verified.frame, control_id: 'subscribe', op: 'invoke' },
    }));
    assert.equal(acted.ok, true);
    const expired = structured(await client.callTool({
      name: 'remote_act',
      arguments: { frame: verified.frame, control_id: 'subscribe', op: 'invoke' },
    }));
    assert.deepEqual(expired, { error: 'expired_frame', ok: false });

    await client.ping();
  } finally {
    await client.close();
    host.stdin.end();
  }

  assert.deepEqual(await serverExit, { code: 0, signal: null }, 'orvix-mcp exit status');
  assert.equal(await hostExit, 0, 'orvix-ai-host exit status');
  assert.equal(stderr, '', 'orvix-mcp standard error');
}

const deadline = setTimeout(() => {
  console.error('sdk_e2e: timed out');
  process.exit(1);
}, 120000);

run().then(() => {
  clearTimeout(deadline);
  console.log('sdk_e2e: 1 passed, 0 failed');
  process.exit(0);
}, (error) => {
  clearTimeout(deadline);
  console.error(`sdk_e2e: FAILED: ${redact(error && error.stack ? error.stack : error)}`);
  process.exit(1);
});
