// Which characters a WOFF2 font file draws: its tables unpacked (one Brotli stream after the table
// directory) and its character map read, so a test can tell whether a face the page ships covers a text.
import { brotliDecompressSync } from 'node:zlib'

const CMAP_TAG_INDEX = 0
const GLYF_TAG_INDEX = 10
const LOCA_TAG_INDEX = 11
const ARBITRARY_TAG_INDEX = 63

class Reader {
  constructor(
    private readonly bytes: Uint8Array,
    public at = 0,
  ) {}
  private view = () => new DataView(this.bytes.buffer, this.bytes.byteOffset, this.bytes.byteLength)
  u8(): number {
    return this.bytes[this.at++]
  }
  u16(): number {
    const v = this.view().getUint16(this.at)
    this.at += 2
    return v
  }
  u32(): number {
    const v = this.view().getUint32(this.at)
    this.at += 4
    return v
  }
  // WOFF2's variable-length unsigned number: seven bits a byte, the high bit saying more follow.
  base128(): number {
    let value = 0
    for (let i = 0; i < 5; i++) {
      const byte = this.u8()
      value = value * 128 + (byte & 0x7f)
      if ((byte & 0x80) === 0) return value
    }
    throw new Error('overlong number in the table directory')
  }
}

// The font's `cmap` table as stored, from a WOFF2 file.
function cmapOfWoff2(file: Uint8Array): Uint8Array {
  const r = new Reader(file)
  if (r.u32() !== 0x774f4632) throw new Error('not a WOFF2 file')
  r.u32() // flavor
  r.u32() // length
  const numTables = r.u16()
  r.u16() // reserved
  r.u32() // totalSfntSize
  const compressedSize = r.u32()
  r.at = 48
  let offset = 0
  let cmap: { offset: number; length: number } | null = null
  for (let i = 0; i < numTables; i++) {
    const flags = r.u8()
    const tagIndex = flags & 0x3f
    if (tagIndex === ARBITRARY_TAG_INDEX) r.u32()
    const version = flags >> 6
    const origLength = r.base128()
    const glyphTable = tagIndex === GLYF_TAG_INDEX || tagIndex === LOCA_TAG_INDEX
    const transformed = glyphTable ? version !== 3 : version !== 0
    const length = transformed ? r.base128() : origLength
    if (tagIndex === CMAP_TAG_INDEX) cmap = { offset, length }
    offset += length
  }
  if (cmap === null) throw new Error('no cmap table')
  const tables = brotliDecompressSync(file.subarray(r.at, r.at + compressedSize))
  return new Uint8Array(tables.buffer, tables.byteOffset + cmap.offset, cmap.length)
}

// Whether the character map gives the code point a glyph (glyph 0 is the missing-character box).
function mapsTo(cmap: Uint8Array, code: number): boolean {
  const r = new Reader(cmap)
  r.u16() // version
  const count = r.u16()
  const subtables: { platform: number; encoding: number; offset: number }[] = []
  for (let i = 0; i < count; i++) subtables.push({ platform: r.u16(), encoding: r.u16(), offset: r.u32() })
  const unicode = (s: { platform: number; encoding: number }) => s.platform === 0 || (s.platform === 3 && (s.encoding === 1 || s.encoding === 10))
  for (const s of subtables.filter(unicode)) {
    r.at = s.offset
    const format = r.u16()
    if (format === 12) {
      r.at = s.offset + 12
      const groups = r.u32()
      for (let g = 0; g < groups; g++) {
        const start = r.u32()
        const end = r.u32()
        const glyph = r.u32()
        if (code >= start && code <= end) return glyph + (code - start) !== 0
      }
    } else if (format === 4 && code <= 0xffff) {
      r.u16() // length
      r.u16() // language
      const segments = r.u16() / 2
      const ends = s.offset + 14
      const starts = ends + segments * 2 + 2
      const deltas = starts + segments * 2
      const rangeOffsets = deltas + segments * 2
      const at = (pos: number) => ((r.at = pos), r.u16())
      for (let i = 0; i < segments; i++) {
        if (code > at(ends + 2 * i)) continue
        const start = at(starts + 2 * i)
        if (code < start) break
        const delta = at(deltas + 2 * i)
        const rangeOffset = at(rangeOffsets + 2 * i)
        const glyph = rangeOffset === 0 ? code : at(rangeOffsets + 2 * i + rangeOffset + 2 * (code - start))
        return glyph !== 0 && ((glyph + delta) & 0xffff) !== 0
      }
    }
  }
  return false
}

// The characters of `text` that the WOFF2 font draws no glyph for, each once.
export function missingCharacters(file: Uint8Array, text: string): string[] {
  const cmap = cmapOfWoff2(file)
  return [...new Set(text)].filter((c) => !mapsTo(cmap, c.codePointAt(0)!))
}
