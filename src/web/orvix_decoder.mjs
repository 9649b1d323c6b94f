// The frame decoder compiled to WebAssembly (orvix_web.wasm), behind the same calls as the
// desktop viewer's decoder library: each reply is copied once into the module's input
// buffer, decoded there, and the picture is read in place. The module answers its two
// imports here, so no loader script from elsewhere is needed.

const kMaxReplyBytes = 41943040;  // the decoder's input limit

export class FrameDecoder {
  // compiled: a WebAssembly.Module (compile once, instantiate per decoder).
  static async create(compiled) {
    const imports = {
      env: { emscripten_notify_memory_growth: () => {} },
      wasi_snapshot_preview1: {
        proc_exit: (code) => {
          throw new WebAssembly.RuntimeError(`decoder exited (${code})`);
        },
      },
    };
    const instance = await WebAssembly.instantiate(compiled, imports);
    instance.exports._initialize();
    return new FrameDecoder(instance.exports);
  }

  constructor(exports) {
    this.exports = exports;
    this.broken = false;
    this.utf8 = new TextDecoder('utf-8');
  }

  // Decodes one reply (a Uint8Array). Returns {accepted: true, metadata, pixels} where
  // pixels is a view of the RGBA picture, valid until the next decode or reset; or
  // {accepted: false, code} with the decoder's refusal code. A decoder that trapped (out of
  // memory) says "decoder_failed" from then on: make a new one.
  decode(reply) {
    if (this.broken) return { accepted: false, code: 'decoder_failed' };
    if (reply.length === 0 || reply.length > kMaxReplyBytes) {
      return { accepted: false, code: 'invalid_input' };
    }
    const e = this.exports;
    try {
      const at = e.prepare(reply.length);
      if (at === 0) return { accepted: false, code: 'invalid_input' };
      new Uint8Array(e.memory.buffer, at, reply.length).set(reply);
      const accepted = e.decode() === 1;
      // Views are made after the call: a decode may grow (and so move) the memory.
      const text = this.utf8.decode(new Uint8Array(e.memory.buffer, e.metadata(), e.metadata_len()));
      if (!accepted) return { accepted: false, code: text };
      const metadata = JSON.parse(text);
      const size = metadata.width * metadata.height * 4;
      const pixels = new Uint8ClampedArray(e.memory.buffer, e.pixels(), size);
      return { accepted: true, metadata, pixels, text };
    } catch (error) {
      this.broken = true;
      return { accepted: false, code: 'decoder_failed' };
    }
  }

  // The samples of the last accepted frame (16-bit little-endian bytes), a view.
  pcm() {
    const e = this.exports;
    return new Uint8Array(e.memory.buffer, e.pcm(), e.pcm_len());
  }

  // Forgets the picture: the next frame must be a full one.
  reset() {
    if (!this.broken) this.exports.reset();
  }
}
