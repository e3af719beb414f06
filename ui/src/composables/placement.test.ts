// Every composable lives where the folder's README says: one used only by the components of one folder
// lives in that folder, every other one in src/composables.
import { describe, expect, it } from 'vitest'

// Every source file by its path from src/.
const sources = Object.fromEntries(
  Object.entries(
    import.meta.glob<string>(['../**/*.ts', '../**/*.vue', '!../**/*.test.ts'], { query: '?raw', import: 'default', eager: true }),
  ).map(([path, text]) => [path.startsWith('./') ? `composables/${path.slice(2)}` : path.slice(3), text]),
)

const folderOf = (path: string) => path.slice(0, path.lastIndexOf('/'))

// The path from src/ that an import in `from` names, without its extension.
function resolved(from: string, specifier: string): string {
  const parts = folderOf(from).split('/')
  for (const step of specifier.split('/')) {
    if (step === '..') parts.pop()
    else if (step !== '.') parts.push(step)
  }
  return parts.join('/').replace(/\.ts$/, '')
}

const composables = Object.keys(sources).filter((p) => /\/use[A-Z]\w*\.ts$/.test(p) && !p.startsWith('stores/'))

function importersOf(composable: string): string[] {
  const target = composable.replace(/\.ts$/, '')
  return Object.entries(sources)
    .filter(([path, text]) =>
      [...text.matchAll(/from\s+'(\.[^']+)'/g)].some((m) => resolved(path, m[1]) === target && path !== composable),
    )
    .map(([path]) => path)
}

describe('composables', () => {
  it('are found', () => {
    expect(composables.length).toBeGreaterThan(20)
  })

  it.each(composables)('%s lives where its users say', (composable) => {
    const folders = [...new Set(importersOf(composable).map(folderOf))]
    expect(folders.length, 'used somewhere').toBeGreaterThan(0)
    const oneComponentFolder = folders.length === 1 && folders[0].startsWith('components/')
    expect(folderOf(composable), `used from ${folders.join(', ')}`).toBe(oneComponentFolder ? folders[0] : 'composables')
  })
})
