import { describe, expect, it } from 'vitest'
import {
  emptyReceiptLine,
  recalcLine,
  receiptDoc,
  receiptLineEmpty,
  receiptProblem,
  receiptTotals,
  receiptTyped,
  withoutTrailingEmpty,
  writeOffLineEmpty,
  writeOffTyped,
  writeOffDoc,
  writeOffProblem,
  type DocumentProblem,
  type LineField,
  type ReceiptField,
  type ReceiptLine,
  type WriteOffFormLine,
} from './stockDocuments'

describe('a receipt line follows what is typed', () => {
  // Each step types one field of the line that the previous step left.
  const steps: [string, ReceiptField, string, Partial<ReceiptLine>][] = [
    ['quantity 3 with nothing else', 'quantity', '3', { costPerUnit: '', total: '' }],
    ['cost 10 gives the total', 'costPerUnit', '10', { total: '30.00' }],
    ['total 31 gives the cost to 4 places', 'total', '31', { costPerUnit: '10.3333' }],
    ['quantity 2 keeps the total', 'quantity', '2', { total: '31', costPerUnit: '15.5' }],
    ['quantity 0 cannot divide: cost emptied', 'quantity', '0', { total: '31', costPerUnit: '' }],
  ]
  it('through one sequence of edits', () => {
    let line = emptyReceiptLine()
    for (const [name, field, text, expected] of steps) {
      line = recalcLine({ ...line, [field]: text }, field)
      expect(line, name).toMatchObject(expected)
    }
  })

  // [case, line before, field typed, expected fields]
  const single: [string, Partial<ReceiptLine>, ReceiptField, Partial<ReceiptLine>][] = [
    ['cost with quantity 0 leaves no total', { quantity: '0', costPerUnit: '5' }, 'costPerUnit', { total: '' }],
    ['negative cost leaves no total', { quantity: '2', costPerUnit: '-1' }, 'costPerUnit', { total: '' }],
    ['cost that is no number', { quantity: '2', costPerUnit: 'abc' }, 'costPerUnit', { total: '' }],
    ['decimal comma in cost', { quantity: '3', costPerUnit: '1,5' }, 'costPerUnit', { total: '4.50' }],
    ['cents rounded half away from zero', { quantity: '3', costPerUnit: '0.335' }, 'costPerUnit', { total: '1.01' }],
    ['negative total leaves no cost', { quantity: '2', total: '-4' }, 'total', { costPerUnit: '' }],
    ['quantity with only a cost recomputes the total', { quantity: '4', costPerUnit: '2.5' }, 'quantity', { total: '10.00' }],
    ['quantity with neither changes nothing', { quantity: '4' }, 'quantity', { costPerUnit: '', total: '' }],
  ]
  it.each(single)('%s', (_name, before, field, expected) => {
    expect(recalcLine({ ...emptyReceiptLine(), ...before }, field)).toMatchObject(expected)
  })

  // The computed field in the language's writing, and read back when the quantity changes after it.
  const written: [string, Partial<ReceiptLine>, ReceiptField, Partial<ReceiptLine>][] = [
    ['a total with a comma', { quantity: '120', costPerUnit: '150' }, 'costPerUnit', { total: '18000,00' }],
    ['a cost with a comma', { quantity: '3', total: '31' }, 'total', { costPerUnit: '10,3333' }],
    ['a grouped total read back', { quantity: '2', total: '18 000,00' }, 'quantity', { costPerUnit: '9000' }],
    ['a computed total read back', { quantity: '4', costPerUnit: '2,5' }, 'quantity', { total: '10,00' }],
  ]
  it.each(written)('%s', (_name, before, field, expected) => {
    expect(recalcLine({ ...emptyReceiptLine(), ...before }, field, ',')).toMatchObject(expected)
  })
})

describe('a receipt line keeps the field typed last when the quantity changes', () => {
  // [case, the fields typed in order, the cost and total shown after the last one]; written with a comma.
  const orders: [string, [ReceiptField, string][], Pick<ReceiptLine, 'costPerUnit' | 'total'>][] = [
    ['cost 850, then quantity 12', [['costPerUnit', '850'], ['quantity', '12']], { costPerUnit: '850', total: '10200,00' }],
    [
      'quantity 3, cost 850, quantity corrected to 3,5',
      [['quantity', '3'], ['costPerUnit', '850'], ['quantity', '3,5']],
      { costPerUnit: '850', total: '2975,00' },
    ],
    ['a total, then the quantity', [['total', '1000'], ['quantity', '8']], { costPerUnit: '125', total: '1000' }],
    [
      'quantity 3, total 1000, quantity 7',
      [['quantity', '3'], ['total', '1000'], ['quantity', '7']],
      { costPerUnit: '142,8571', total: '1000' },
    ],
    [
      'a cost typed after a total takes over',
      [['quantity', '2'], ['total', '31'], ['costPerUnit', '15,25'], ['quantity', '4']],
      { costPerUnit: '15,25', total: '61,00' },
    ],
    [
      'a total typed after a cost takes over',
      [['quantity', '2'], ['costPerUnit', '10'], ['total', '25'], ['quantity', '4']],
      { costPerUnit: '6,25', total: '25' },
    ],
    ['a comma cost and a comma quantity', [['costPerUnit', '12,5'], ['quantity', '0,75']], { costPerUnit: '12,5', total: '9,38' }],
    [
      'a typed cost survives a quantity that cannot be read',
      [['costPerUnit', '850'], ['quantity', 'x'], ['quantity', '2']],
      { costPerUnit: '850', total: '1700,00' },
    ],
  ]
  it.each(orders)('%s', (_name, typing, expected) => {
    let line = emptyReceiptLine()
    for (const [field, text] of typing) line = recalcLine({ ...line, [field]: text }, field, ',')
    expect({ costPerUnit: line.costPerUnit, total: line.total }).toEqual(expected)
  })

  it('sends the cost the line shows', () => {
    let line = { ...emptyReceiptLine(), productId: 'P' }
    for (const [field, text] of [['costPerUnit', '850'], ['quantity', '12']] as [ReceiptField, string][])
      line = recalcLine({ ...line, [field]: text }, field, ',')
    expect(receiptDoc(null, '', [line]).lines).toEqual([{ productId: 'P', quantity: '12', costPerUnit: '850' }])
  })
})

describe('a document form holds something typed', () => {
  const line = (extra: Partial<ReceiptLine> = {}): ReceiptLine => ({ ...emptyReceiptLine(), ...extra })
  const receipts: [string, string | null, string, ReceiptLine[], boolean][] = [
    ['nothing at all', null, '', [], false],
    ['an added line left empty', null, '', [line(), line()], false],
    ['blanks in the notes and a line', null, '   ', [line({ quantity: ' ' })], false],
    ['a supplier chosen', 'S1', '', [], true],
    ['a note', null, 'Вторая поставка', [], true],
    ['a product picked', null, '', [line({ productId: 'P1' })], true],
    ['a quantity typed', null, '', [line(), line({ quantity: '2,5' })], true],
    ['a cost typed', null, '', [line({ costPerUnit: '10' })], true],
    ['a total typed', null, '', [line({ total: '31' })], true],
  ]
  it.each(receipts)('receipt: %s', (_name, supplier, notes, lines, expected) => {
    expect(receiptTyped(supplier, notes, lines)).toBe(expected)
  })

  const writeOffs: [string, string, { productId: string; quantity: string | number }[], boolean][] = [
    ['nothing at all', '', [], false],
    ['an empty line', ' ', [{ productId: '', quantity: '' }], false],
    ['a reason', 'Бой', [], true],
    ['a product picked', '', [{ productId: 'P1', quantity: '' }], true],
    ['a quantity as a number', '', [{ productId: '', quantity: 2 }], true],
  ]
  it.each(writeOffs)('write-off: %s', (_name, reason, lines, expected) => {
    expect(writeOffTyped(reason, lines)).toBe(expected)
  })
})

describe('a receipt is checked line by line before it is sent', () => {
  const good: ReceiptLine = { productId: 'P', quantity: '2', costPerUnit: '10', total: '' }
  const at = (key: string, line: number, field: LineField): DocumentProblem => ({ key, line, field })
  // [case, lines, the problem or null]
  const cases: [string, ReceiptLine[], DocumentProblem | null][] = [
    ['no lines', [], { key: 'inventory.errors.emptyLines' }],
    ['no product', [{ ...good, productId: '' }], at('inventory.errors.selectProduct', 0, 'product')],
    ['quantity 0', [{ ...good, quantity: '0' }], at('inventory.errors.invalidQty', 0, 'quantity')],
    ['quantity not a number', [{ ...good, quantity: 'x' }], at('inventory.errors.invalidQty', 0, 'quantity')],
    ['empty cost', [{ ...good, costPerUnit: '' }], at('inventory.errors.negativeCost', 0, 'costPerUnit')],
    ['negative cost', [{ ...good, costPerUnit: '-1' }], at('inventory.errors.negativeCost', 0, 'costPerUnit')],
    ['zero cost passes', [{ ...good, costPerUnit: '0' }], null],
    ['product is checked before quantity', [{ ...good, productId: '', quantity: '0' }], at('inventory.errors.selectProduct', 0, 'product')],
    ['quantity before cost', [{ ...good, quantity: '0', costPerUnit: '' }], at('inventory.errors.invalidQty', 0, 'quantity')],
    ['the first failing line wins', [good, { ...good, costPerUnit: '' }, { ...good, productId: '' }], at('inventory.errors.negativeCost', 1, 'costPerUnit')],
    ['good lines pass', [good, good], null],
  ]
  it.each(cases)('%s', (_name, lines, problem) => {
    expect(receiptProblem(lines)).toEqual(problem)
  })

  it('sends normalized decimals, trimmed notes, no totals, repeated products as they are', () => {
    const lines = [
      { productId: 'P', quantity: '1,5', costPerUnit: '2.50', total: '3.75' },
      { productId: 'P', quantity: '2', costPerUnit: '010', total: '20.00' },
    ]
    expect(receiptDoc('S1', '  note ', lines)).toEqual({
      supplierId: 'S1',
      notes: 'note',
      lines: [
        { productId: 'P', quantity: '1.5', costPerUnit: '2.5' },
        { productId: 'P', quantity: '2', costPerUnit: '10' },
      ],
    })
    expect(receiptDoc(null, '   ', lines).notes).toBeNull()
  })
})

describe('a write-off', () => {
  const cases: [string, { productId: string; quantity: string | number }[], string | null][] = [
    ['no lines', [], 'inventory.errors.emptyLines'],
    ['no product', [{ productId: '', quantity: '1' }], 'inventory.errors.selectProduct'],
    ['empty quantity', [{ productId: 'P', quantity: '' }], 'inventory.errors.invalidQty'],
    ['a number from the numeric field', [{ productId: 'P', quantity: 0.5 }], null],
    ['a decimal comma', [{ productId: 'P', quantity: '2,5' }], null],
    ['an exponent is not a quantity anyone types', [{ productId: 'P', quantity: '1e3' }], 'inventory.errors.invalidQty'],
  ]
  it.each(cases)('check: %s', (_name, lines, key) => {
    expect(writeOffProblem(lines)?.key ?? null).toBe(key)
  })

  it('names the line and field a check refuses', () => {
    expect(writeOffProblem([{ productId: 'P', quantity: '1' }, { productId: 'Q', quantity: '0' }])).toEqual({
      key: 'inventory.errors.invalidQty',
      line: 1,
      field: 'quantity',
    })
  })

  it('goes with decimal texts and a trimmed reason or null', () => {
    const lines = [
      { productId: 'P', quantity: 2.5 },
      { productId: 'Q', quantity: '2.50' },
      { productId: 'R', quantity: ' 0,125 ' },
    ]
    expect(writeOffDoc(' broken ', lines)).toEqual({
      reason: 'broken',
      lines: [
        { productId: 'P', quantity: '2.5' },
        { productId: 'Q', quantity: '2.5' },
        { productId: 'R', quantity: '0.125' },
      ],
    })
    expect(writeOffDoc('', []).reason).toBeNull()
  })
})

describe('a stored receipt total', () => {
  const cases: [string, { quantity: string; cost_per_unit: string }[], string[], string][] = [
    ['two lines', [{ quantity: '3', cost_per_unit: '10.3333' }, { quantity: '0.5', cost_per_unit: '3' }], ['31.00', '1.50'], '32.50'],
    ['no lines', [], [], '0.00'],
    ['an unreadable line spoils the total', [{ quantity: '1', cost_per_unit: 'x' }, { quantity: '1', cost_per_unit: '1' }], ['—', '1.00'], '—'],
  ]
  it.each(cases)('%s', (_name, lines, each, total) => {
    expect(receiptTotals(lines)).toEqual({ lines: each, total })
  })
})

describe('empty lines at the end of a form are not sent', () => {
  const receiptLine = (extra: Partial<ReceiptLine> = {}): ReceiptLine => ({ ...emptyReceiptLine(), ...extra })
  const good = receiptLine({ productId: 'P', quantity: '2', costPerUnit: '10', total: '20,00' })
  const kept = (lines: ReceiptLine[], pickers: string[] = []) =>
    withoutTrailingEmpty(lines, (line, i) => receiptLineEmpty(line, pickers[i] ?? '')).length
  // [case, lines, what their pickers hold, how many lines are kept]
  const cases: [string, ReceiptLine[], string[], number][] = [
    ['one empty line after the typed ones, as Enter leaves it', [good, good, receiptLine()], [], 2],
    ['several empty lines at the end', [good, receiptLine(), receiptLine()], [], 1],
    ['an empty line between typed ones stays, for its check to name it', [good, receiptLine(), good], [], 3],
    ['blanks are nothing typed', [good, receiptLine({ quantity: ' ', total: '  ' })], [], 1],
    ['a name typed into the picker without a product chosen', [good, receiptLine()], ['', 'Мол'], 2],
    ['only a quantity', [good, receiptLine({ quantity: '3' })], [], 2],
    ['only a cost', [good, receiptLine({ costPerUnit: '0' })], [], 2],
    ['only a sum', [good, receiptLine({ total: '5' })], [], 2],
    ['only a product', [good, receiptLine({ productId: 'Q' })], [], 2],
    ['nothing but empty lines', [receiptLine(), receiptLine()], [], 0],
    ['no lines', [], [], 0],
  ]
  it.each(cases)('receipt: %s', (_name, lines, pickers, count) => {
    expect(kept(lines, pickers)).toBe(count)
  })

  it('none left is the refusal for no lines', () => {
    const lines = withoutTrailingEmpty([receiptLine()], (line) => receiptLineEmpty(line, ''))
    expect(receiptProblem(lines)).toEqual({ key: 'inventory.errors.emptyLines' })
  })

  const writeOffs: [string, WriteOffFormLine[], string[], number][] = [
    ['one empty line at the end', [{ productId: 'P', quantity: '1' }, { productId: '', quantity: '' }], [], 1],
    ['a quantity given as a number', [{ productId: 'P', quantity: '1' }, { productId: '', quantity: 0 }], [], 2],
    ['a name typed into the picker', [{ productId: 'P', quantity: '1' }, { productId: '', quantity: '' }], ['', 'Хлеб'], 2],
    ['nothing but an empty line', [{ productId: '', quantity: '' }], [], 0],
  ]
  it.each(writeOffs)('write-off: %s', (_name, lines, pickers, count) => {
    expect(withoutTrailingEmpty(lines, (line, i) => writeOffLineEmpty(line, pickers[i] ?? '')).length).toBe(count)
  })
})
