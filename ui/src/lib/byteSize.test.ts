import { describe, expect, it } from 'vitest'
import { formatByteSize } from './byteSize'

const ru = { gb: 'ГБ', mb: 'МБ' }
const en = { gb: 'GB', mb: 'MB' }

describe('formatByteSize', () => {
  it.each([
    ['nothing left', 0, 'ru', ru, '0 МБ'],
    ['a few kilobytes read as no megabyte', 36 * 1024, 'ru', ru, '0 МБ'],
    ['megabytes below a gigabyte, whole', 812.9 * 1024 ** 2, 'ru', ru, '812 МБ'],
    ['a gigabyte and a half with the comma', 1.5 * 1024 ** 3, 'ru', ru, '1,5 ГБ'],
    ['rounded down, never promising more room', 1.99 * 1024 ** 3, 'en', en, '1.9 GB'],
    ['grouped digits in English', 2048 * 1024 ** 3, 'en', en, '2,048.0 GB'],
    ['grouped digits in Kazakh', 2048 * 1024 ** 3, 'kk-KZ', ru, '2 048,0 ГБ'],
    ['a negative or broken number as nothing', Number.NaN, 'en', en, '0 MB'],
  ])('%s', (_name, bytes, locale, units, text) => {
    expect(formatByteSize(bytes, locale, units).replace(/\u00a0|\u202f/g, ' ')).toBe(text)
  })
})
