// The on-screen receipt is set in one monospace face that the program ships: every letter of Russian and
// Kazakh, the digits and the receipt's signs come from that face's own files, in both weights it uses.
import { readFileSync } from 'node:fs'
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { missingCharacters } from './fontFile.fixture'

const here = dirname(fileURLToPath(import.meta.url))
const stylesheet = readFileSync(resolve(here, 'fonts.css'), 'utf8')

const RUSSIAN = 'АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ'
const KAZAKH = `${RUSSIAN}ӘҒҚҢӨҰҮҺІ`
const RECEIPT_SIGNS = '0123456789 ₸×:.,-№'
const EVERYTHING = KAZAKH + KAZAKH.toLowerCase() + RECEIPT_SIGNS

// The files of the stylesheet's faces of a family, by weight.
function facesOf(family: string): Map<string, string[]> {
  const faces = new Map<string, string[]>()
  for (const [, body] of stylesheet.matchAll(/@font-face\s*\{([^}]*)\}/g)) {
    if (!new RegExp(`font-family:\\s*'${family}'`).test(body)) continue
    const weight = /font-weight:\s*(\d+)/.exec(body)?.[1] ?? '400'
    const files = [...body.matchAll(/url\('([^']+)'\)/g)].map(([, url]) => resolve(here, url))
    faces.set(weight, [...(faces.get(weight) ?? []), ...files])
  }
  return faces
}

describe('the receipt’s face', () => {
  const faces = facesOf('DejaVu Sans Mono')

  it('comes in the two weights the receipt uses, one file each', () => {
    expect([...faces.keys()].sort()).toEqual(['400', '700'])
    for (const files of faces.values()) expect(files).toHaveLength(1)
  })

  it.each(['400', '700'])('draws every Russian and Kazakh letter and the receipt’s signs at weight %s', (weight) => {
    expect(missingCharacters(readFileSync(faces.get(weight)![0]), EVERYTHING)).toEqual([])
  })

  it('is the first family of the on-screen receipt', () => {
    const receipt = readFileSync(resolve(here, '../components/pos/ReceiptModal.vue'), 'utf8')
    expect(/\.receipt-printable\s*\{[^}]*font-family:\s*'([^']+)'/.exec(receipt)?.[1]).toBe('DejaVu Sans Mono')
  })

  // The reading is no formality: Inter's Cyrillic subset leaves Kazakh's letters to its extended one.
  it('tells a file that lacks the Kazakh letters', () => {
    const cyrillic = facesOf('Inter').get('400')!.find((file) => file.includes('-cyrillic-400-'))!
    expect(missingCharacters(readFileSync(cyrillic), KAZAKH).sort()).toEqual([...'ӘҒҚҢӨҮҺ'].sort())
  })
})
