// Times orvix_web.wasm on the chain that web_decoder_chain wrote: a full frame, then the 1%
// patches, five rounds, the median round's time per patch (the same figure the native tool
// prints). Usage: node web_decoder_bench.mjs CHAIN_FILE ORVIX_WEB_WASM ORVIX_DECODER_MJS
import { readFileSync } from 'node:fs';

const [chainPath, wasmPath, decoderPath] = process.argv.slice(2);
const { FrameDecoder } = await import(decoderPath);
const bytes = readFileSync(chainPath);
const lines = [];
for (let at = 0; at < bytes.length;) {
  const size = bytes.readUInt32LE(at);
  lines.push(new Uint8Array(bytes.buffer, bytes.byteOffset + at + 4, size));
  at += 4 + size;
}
const decoder = await FrameDecoder.create(new WebAssembly.Module(readFileSync(wasmPath)));
const rounds = [];
let width = 0;
let height = 0;
for (let round = 0; round < 5; round += 1) {
  decoder.reset();
  const full = decoder.decode(lines[0]);
  if (!full.accepted) throw new Error(`full frame refused: ${full.code}`);
  ({ width, height } = full.metadata);
  const start = performance.now();
  for (let i = 1; i < lines.length; i += 1) {
    const r = decoder.decode(lines[i]);
    if (!r.accepted) throw new Error(`patch ${i} refused: ${r.code}`);
  }
  rounds.push((performance.now() - start) / (lines.length - 1));
}
rounds.sort((a, b) => a - b);
console.log(`WebAssembly orvix_web.wasm: ${width}x${height}, 1% patch decode ` +
            `${rounds[2].toFixed(3)} ms (median of 5 rounds of ${lines.length - 1})`);
