// A small zip writer: stored or deflated entries with Unix permissions, enough for the demo game's
// archives. Folder entries end in "/". makeZip builds a small archive in memory; ZipFileWriter
// writes a large one to a file entry by entry, so only one entry is ever held at a time. Neither
// writes zip64 records: the archives stay under 4 GiB and 65,535 entries, and say so otherwise.
import crypto from 'node:crypto';
import fs from 'node:fs';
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

function tableCrc32(bytes) {
  let crc = 0xffffffff;
  for (let i = 0, n = bytes.length; i < n; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

// Node's own (from 20.15) is many times faster, which counts for the bench's 300 MB archives.
export const crc32 = zlib.crc32 ? (bytes) => zlib.crc32(bytes) : tableCrc32;

// DOS time and date of a fixed moment, so that the same content gives the same archive.
const DOS_TIME = (12 << 11) | (0 << 5);
const DOS_DATE = ((2026 - 1980) << 9) | (11 << 5) | 1;
const LIMIT = 0xffffffff;

/** Compresses `data` once, for an entry that several archives share (see makeZip's `packed`). */
export function packEntry(data) {
  return { body: zlib.deflateRawSync(data, { level: 1 }), crc: crc32(data), size: data.length };
}

/** One entry ready to write: its local header (name included), its body and what the directory needs. */
function encode(entry) {
  const folder = entry.name.endsWith('/');
  const name = Buffer.from(entry.name, 'utf8');
  const data = folder || entry.packed ? Buffer.alloc(0) : Buffer.from(entry.data ?? '');
  const deflate = Boolean(entry.packed) || (!folder && !entry.store && data.length > 0);
  // Large entries trade a little size for speed: the service packs its archives at every start.
  const body = entry.packed?.body
    ?? (deflate ? zlib.deflateRawSync(data, { level: data.length > (4 << 20) ? 1 : 9 }) : data);
  const crc = entry.packed?.crc ?? crc32(data);
  const size = entry.packed?.size ?? data.length;
  if (body.length > LIMIT || size > LIMIT) throw new Error(`${entry.name} is too large for a zip without zip64`);
  const method = deflate ? 8 : 0;
  const mode = folder ? 0o40000 | (entry.mode ?? 0o755) : 0o100000 | (entry.mode ?? 0o644);

  const local = Buffer.alloc(30 + name.length);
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
  name.copy(local, 30);
  return { local, body, name, crc, size, method, mode, folder };
}

function centralRecord(encoded, offset) {
  const { name, crc, size, method, mode, folder, body } = encoded;
  const central = Buffer.alloc(46 + name.length);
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
  name.copy(central, 46);
  return central;
}

function endRecord(count, directoryLength, directoryOffset) {
  if (count > 0xffff) throw new Error(`${count} entries are too many for a zip without zip64`);
  if (directoryOffset + directoryLength > LIMIT) throw new Error('the archive is too large for a zip without zip64');
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(count, 8);
  end.writeUInt16LE(count, 10);
  end.writeUInt32LE(directoryLength, 12);
  end.writeUInt32LE(directoryOffset, 16);
  return end;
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
    const encoded = encode(entry);
    locals.push(encoded.local, encoded.body);
    centrals.push(centralRecord(encoded, offset));
    offset += encoded.local.length + encoded.body.length;
  }
  const directory = Buffer.concat(centrals);
  return Buffer.concat([...locals, directory, endRecord(entries.length, directory.length, offset)]);
}

/**
 * Writes an archive to `file` one entry at a time (add() takes the same entries as makeZip), and
 * hashes what it writes, so a large archive costs neither its size in memory nor a second read
 * for its digest. close() gives { size, sha256 } (hex).
 */
export class ZipFileWriter {
  constructor(file) {
    this.fd = fs.openSync(file, 'w');
    this.offset = 0;
    this.centrals = [];
    this.hash = crypto.createHash('sha256');
  }

  add(entry) {
    const encoded = encode(entry);
    if (this.offset > LIMIT) throw new Error('the archive is too large for a zip without zip64');
    this.centrals.push(centralRecord(encoded, this.offset));
    this.write(encoded.local);
    this.write(encoded.body);
  }

  write(bytes) {
    for (let done = 0; done < bytes.length;) done += fs.writeSync(this.fd, bytes, done, bytes.length - done);
    this.hash.update(bytes);
    this.offset += bytes.length;
  }

  close() {
    const directory = Buffer.concat(this.centrals);
    const directoryOffset = this.offset;
    this.write(directory);
    this.write(endRecord(this.centrals.length, directory.length, directoryOffset));
    fs.closeSync(this.fd);
    return { size: this.offset, sha256: this.hash.digest('hex') };
  }

  /** Closes the file without finishing the archive (after a failure). */
  abandon() {
    fs.closeSync(this.fd);
  }
}
