// A number of bytes as the owner reads a disk's free space: gigabytes with one decimal from 1 GB up,
// whole megabytes below ("1,5 ГБ", "812 МБ", "0 МБ"), in the language's digits. The unit words come
// from the catalog.
export interface ByteUnits {
  readonly gb: string
  readonly mb: string
}

const GIB = 1024 ** 3
const MIB = 1024 ** 2

export function formatByteSize(bytes: number, locale: string, units: ByteUnits): string {
  const safe = Number.isFinite(bytes) && bytes > 0 ? bytes : 0
  if (safe >= GIB) {
    const gb = new Intl.NumberFormat(locale, { maximumFractionDigits: 1, minimumFractionDigits: 1 })
    return `${gb.format(Math.floor((safe / GIB) * 10) / 10)} ${units.gb}`
  }
  const mb = new Intl.NumberFormat(locale, { maximumFractionDigits: 0 })
  return `${mb.format(Math.floor(safe / MIB))} ${units.mb}`
}
