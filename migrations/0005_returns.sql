-- Full returns of a sale: the return, its lines, and how the refund was paid out.
-- The stock journal is rebuilt first so that its type check admits 'return'.

-- SQLite cannot change a CHECK constraint in place: copy the journal into a new table with the
-- wider check, row by row and column by column, then put it in the old one's place.
PRAGMA foreign_keys = OFF;

CREATE TABLE IF NOT EXISTS stock_movements_new (
    id            TEXT PRIMARY KEY,
    product_id    TEXT NOT NULL REFERENCES products (id),
    quantity      TEXT NOT NULL,
    cost_per_unit TEXT NOT NULL,
    movement_type TEXT NOT NULL CHECK (movement_type IN ('receipt', 'writeoff', 'sale', 'return')),
    document_id   TEXT,
    created_at    TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

INSERT INTO stock_movements_new SELECT * FROM stock_movements;

DROP TABLE stock_movements;

ALTER TABLE stock_movements_new RENAME TO stock_movements;

CREATE INDEX IF NOT EXISTS idx_stock_movements_product ON stock_movements (product_id);
CREATE INDEX IF NOT EXISTS idx_stock_movements_type ON stock_movements (movement_type);

PRAGMA foreign_keys = ON;

-- Nothing here limits a sale to one return; the return service does.
CREATE TABLE IF NOT EXISTS returns (
    id         TEXT PRIMARY KEY,
    sale_id    TEXT NOT NULL REFERENCES sales (id),
    shift_id   TEXT NOT NULL REFERENCES shifts (id),
    total      TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE INDEX IF NOT EXISTS idx_returns_sale ON returns (sale_id);
CREATE INDEX IF NOT EXISTS idx_returns_shift ON returns (shift_id);

CREATE TABLE IF NOT EXISTS return_lines (
    id             TEXT PRIMARY KEY,
    return_id      TEXT NOT NULL REFERENCES returns (id),
    sale_line_id   TEXT NOT NULL REFERENCES sale_lines (id),
    product_id     TEXT NOT NULL REFERENCES products (id),
    quantity       TEXT NOT NULL,
    price_per_unit TEXT NOT NULL,
    line_total     TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_return_lines_return ON return_lines (return_id);

CREATE TABLE IF NOT EXISTS return_payments (
    id                TEXT PRIMARY KEY,
    return_id         TEXT NOT NULL REFERENCES returns (id),
    payment_method_id TEXT NOT NULL REFERENCES payment_methods (id),
    amount            TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_return_payments_return ON return_payments (return_id);
