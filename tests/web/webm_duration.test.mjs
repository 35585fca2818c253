// The recorded clip's duration, written into a WebM's Info: small files built
// here element by element, each showing one way the writer could go wrong.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { webmWithDuration } = require('../../platform/web/webm_duration.js');

// An element: its ID's bytes, a size field (one byte, or `sizeBytes` bytes, or
// "unknown"), then its data.
function element(id, data, sizeBytes = 1) {
  const body = Buffer.concat(data.map((part) => Buffer.from(part)));
  let size;
  if (sizeBytes === 'unknown') size = [0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff];
  else {
    size = [];
    for (let i = 0, rest = body.length; i < sizeBytes; i++, rest = Math.floor(rest / 256)) size.unshift(rest % 256);
    size[0] |= 0x100 >> sizeBytes;
  }
  return [...id, ...size, ...body];
}
const uint = (value, bytes) => [...Array(bytes)].map((_, i) => (value / 256 ** (bytes - 1 - i)) % 256 | 0);

const header = element([0x1a, 0x45, 0xdf, 0xa3], [element([0x42, 0x82], [Buffer.from('webm')])]);
const muxer = element([0x4d, 0x80], [Buffer.from('test')]);
const tracks = element([0x16, 0x54, 0xae, 0x6b], [element([0xae], [element([0xd7], [[1]])])]);
const cluster = element([0x1f, 0x43, 0xb6, 0x75], [element([0xe7], [[0]]), element([0xa3], [[0x81, 0, 0, 0x80, 9, 9]])],
                        'unknown');
const info = (...fields) => element([0x15, 0x49, 0xa9, 0x66], fields);
const scale = (nanoseconds) => element([0x2a, 0xd7, 0xb1], [uint(nanoseconds, 3)]);
const file = (segmentSize, ...children) =>
  Uint8Array.from([...header, ...element([0x18, 0x53, 0x80, 0x67], children, segmentSize)]);

// Reads the elements of `bytes` from `at` to `end`: [{ id, start, end }].
function children(bytes, at, end) {
  const found = [];
  while (at < end) {
    let idLength = 1;
    while (!(bytes[at] & (0x100 >> idLength))) idLength++;
    const id = [...bytes.subarray(at, at + idLength)].reduce((value, byte) => value * 256 + byte, 0);
    let sizeLength = 1;
    while (!(bytes[at + idLength] & (0x100 >> sizeLength))) sizeLength++;
    let size = bytes[at + idLength] & (0xff >> sizeLength);
    for (let i = 1; i < sizeLength; i++) size = size * 256 + bytes[at + idLength + i];
    const start = at + idLength + sizeLength;
    const unknown = sizeLength === 8 && size === 2 ** 56 - 1;
    found.push({ id, start, end: unknown ? bytes.length : start + size, sizeLength, size });
    at = unknown ? bytes.length : start + size;
  }
  return found;
}

// The segment's elements and the Info's fields of a written file.
function read(bytes) {
  const [, segment] = children(bytes, 0, bytes.length);
  const parts = children(bytes, segment.start, segment.end);
  const infoPart = parts.find((part) => part.id === 0x1549a966);
  const fields = children(bytes, infoPart.start, infoPart.end);
  const duration = fields.find((field) => field.id === 0x4489);
  return {
    segment, parts, infoPart, fields,
    duration: duration && new DataView(bytes.buffer, bytes.byteOffset + duration.start, 8).getFloat64(0),
  };
}

test('the duration goes at the end of the Info, in its TimecodeScale\'s units, and what follows is unchanged', () => {
  for (const [name, fields, milliseconds, expected] of [
    ['the default scale, milliseconds', [muxer], 1500, 1500],
    ['a scale of 1 ms', [scale(1000000), muxer], 2250.5, 2250.5],
    ['a scale of 1 µs', [muxer, scale(1000)], 1500, 1500000],
  ]) {
    const before = file('unknown', info(...fields), tracks, cluster);
    const after = webmWithDuration(before, milliseconds);
    const written = read(after);
    assert.equal(written.duration, expected, name);
    assert.deepEqual(written.fields.map((field) => field.id).slice(0, -1), read(before).fields.map((field) => field.id),
                     `${name}: the Info's other fields stay, in order`);
    assert.equal(written.fields.at(-1).id, 0x4489, name);
    // The tracks and the cluster follow the Info byte for byte.
    const rest = before.subarray(read(before).infoPart.end);
    assert.deepEqual(after.subarray(written.infoPart.end), rest, name);
    assert.deepEqual(after.subarray(0, header.length), before.subarray(0, header.length), name);
  }
});

test('a segment of known size grows by what the Info grew, in a size field as long as before', () => {
  const before = file(4, info(muxer), tracks, cluster.slice(0, 4).concat([0x80]));  // an empty cluster of known size
  const after = webmWithDuration(before, 1000);
  const written = read(after);
  assert.equal(written.duration, 1000);
  assert.equal(written.segment.sizeLength, 4);
  assert.equal(written.segment.end, after.length, 'the segment ends with the file');
  assert.deepEqual(written.parts.map((part) => part.id), [0x1549a966, 0x1654ae6b, 0x1f43b675]);
});

test('a file it cannot or need not change comes back as it was', () => {
  const withDuration = file('unknown', info(muxer, element([0x44, 0x89], [[0x40, 0x8f, 0x40, 0, 0, 0, 0, 0]])), cluster);
  const seekFirst = file('unknown', element([0x11, 0x4d, 0x9b, 0x74], [[0xec, 0x80]]), info(muxer), cluster);
  const clusterFirst = file('unknown', cluster);
  const whole = file('unknown', info(muxer), tracks, cluster);
  for (const [name, bytes] of [
    ['one with a duration already', withDuration],
    ['one whose seek index would point wrong', seekFirst],
    ['one with no Info before its clusters', clusterFirst],
    ['not a WebM', Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])],
    ['a file cut inside its Info', whole.subarray(0, header.length + 14)],
    ['an empty file', new Uint8Array(0)],
  ])
    assert.equal(webmWithDuration(bytes, 1000), bytes, name);
});
