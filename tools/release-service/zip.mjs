// A small zip writer: stored or deflated entries with Unix permissions, enough for the demo game's
// archives. Folder entries end in "/".
import zlib from 'node:zlib';

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0, n = bytes.length; i < n; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// DOS time and date of a fixed moment, so that the same content gives the same archive.
const DOS_TIME = (12 << 11) | (0 << 5);
const DOS_DATE = ((2026 - 1980) << 9) | (11 << 5) | 1;

/** Compresses `data` once, for an entry that several archives share (see makeZip's `packed`). */
export function packEntry(data) {
  return { body: zlib.deflateRawSync(data, { level: 1 }), crc: crc32(data), size: data.length };
}

/**
 * entries: [{ name, data?: Buffer | string, packed?: packEntry(...), mode?: number, store?: boolean }];
 * a name ending in "/" is a folder. Returns the archive as one Buffer.
 */
export function makeZip(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const entry of entries) {
    const folder = entry.name.endsWith('/');
    const name = Buffer.from(entry.name, 'utf8');
    const data = folder || entry.packed ? Buffer.alloc(0) : Buffer.from(entry.data ?? '');
    const deflate = Boolean(entry.packed) || (!folder && !entry.store && data.length > 0);
    // Large entries trade a little size for speed: the service packs its archives at every start.
    const body = entry.packed?.body
      ?? (deflate ? zlib.deflateRawSync(data, { level: data.length > (4 << 20) ? 1 : 9 }) : data);
    const crc = entry.packed?.crc ?? crc32(data);
    const size = entry.packed?.size ?? data.length;
    const method = deflate ? 8 : 0;
    const mode = folder ? 0o40000 | (entry.mode ?? 0o755) : 0o100000 | (entry.mode ?? 0o644);

    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4); // version needed
    local.writeUInt16LE(0x0800, 6); // names in UTF-8
    local.writeUInt16LE(method, 8);
    local.writeUInt16LE(DOS_TIME, 10);
    local.writeUInt16LE(DOS_DATE, 12);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(body.length, 18);
    local.writeUInt32LE(size, 22);
    local.writeUInt16LE(name.length, 26);
    local.writeUInt16LE(0, 28);
    locals.push(local, name, body);

    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE((3 << 8) | 20, 4); // made on Unix, so the mode below counts
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(method, 10);
    central.writeUInt16LE(DOS_TIME, 12);
    central.writeUInt16LE(DOS_DATE, 14);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(body.length, 20);
    central.writeUInt32LE(size, 24);
    central.writeUInt16LE(name.length, 28);
    // extra, comment, disk number, internal attributes: 0
    central.writeUInt32LE(((mode << 16) | (folder ? 0x10 : 0)) >>> 0, 38);
    central.writeUInt32LE(offset, 42);
    centrals.push(central, name);
    offset += local.length + name.length + body.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}
