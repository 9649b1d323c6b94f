// The WebAssembly decoder against the native decoder library: every frame case that
// frame_cases writes (with liborvix_web.so's verdicts) is decoded by orvix_web.wasm, which
// must accept and refuse the same lines with the same metadata text, the same picture and
// the same samples. Run: node decoder_cases.test.mjs FRAME_CASES_TOOL ORVIX_WEB_WASM
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { strict as assert } from 'node:assert';
import { test } from 'node:test';

const [tool, wasmPath, decoderPath] = process.argv.slice(2);
const { FrameDecoder } = await import(decoderPath);

function* steps(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 0;
  const u32 = () => { const v = view.getUint32(at, true); at += 4; return v; };
  const take = (n) => { const b = bytes.subarray(at, at + n); at += n; return b; };
  while (at < bytes.length) {
    const op = String.fromCharCode(bytes[at++]);
    if (op === 'R') { yield { op }; continue; }
    const line = take(u32());
    const result = bytes[at++];
    const metadata = Buffer.from(take(u32())).toString('utf8');
    const pictureBytes = u32();
    const picture = Buffer.from(take(32)).toString('hex');
    const sampleBytes = u32();
    const samples = Buffer.from(take(32)).toString('hex');
    yield { op, line, result, metadata, pictureBytes, picture, sampleBytes, samples };
  }
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

test('the WebAssembly decoder gives the native verdict on every frame case', async () => {
  const cases = execFileSync(tool, { maxBuffer: 1 << 28 });
  const decoder = await FrameDecoder.create(new WebAssembly.Module(readFileSync(wasmPath)));
  let decoded = 0;
  let accepted = 0;
  let pictureBytes = 0;
  let picture = null;
  for (const s of steps(new Uint8Array(cases.buffer, cases.byteOffset, cases.byteLength))) {
    if (s.op === 'R') { decoder.reset(); picture = null; pictureBytes = 0; continue; }
    const where = `case ${decoded}: ${Buffer.from(s.line.subarray(0, 60)).toString('latin1')}`;
    const r = decoder.decode(s.line);
    decoded += 1;
    assert.equal(r.accepted ? 1 : 0, s.result, where);
    assert.equal(r.accepted ? r.text : r.code, s.metadata, where);
    if (r.accepted) {
      accepted += 1;
      pictureBytes = r.pixels.length;
      picture = sha256(r.pixels);
    }
    assert.equal(pictureBytes, s.pictureBytes, where);
    if (picture !== null) assert.equal(picture, s.picture, where);
    assert.equal(decoder.pcm().length, s.sampleBytes, where);
    assert.equal(sha256(decoder.pcm()), s.samples, where);
  }
  assert.ok(accepted > 10 && decoded > accepted, `${accepted} of ${decoded} accepted`);
});

test('the WebAssembly decoder keeps the input limits', async () => {
  const decoder = await FrameDecoder.create(new WebAssembly.Module(readFileSync(wasmPath)));
  assert.deepEqual(decoder.decode(new Uint8Array(0)), { accepted: false, code: 'invalid_input' });
  assert.deepEqual(decoder.decode(new Uint8Array(41943041)), { accepted: false, code: 'invalid_input' });
  const limit = new Uint8Array(41943040).fill(0x20);
  assert.equal(decoder.decode(limit).accepted, false);  // taken in, then refused as JSON
  assert.notEqual(decoder.decode(limit).code, 'invalid_input');
});
