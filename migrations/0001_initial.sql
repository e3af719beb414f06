-- Initial schema: users, catalog, stock journal, shifts, sales, goods receipts and write-offs.
-- Later migrations only add to it; none of them edits this file.
--
-- Conventions of every table:
--   * ids are TEXT holding a ULID in its 26-character form, made by the program at insert time;
--     tables with a natural key (settings, permissions) use that key instead;
--   * money amounts, prices, costs and quantities are TEXT holding a decimal number, never REAL;
--     a default of '0' or '' is that text, not a number;
--   * flags are INTEGER 0 or 1;
--   * primary key columns carry no NOT NULL; the program always writes a value;
--   * created_at is the UTC insert time to the second, e.g. 2024-05-01T09:30:00Z;
--   * foreign keys use SQLite's default actions (no action on delete or update).

PRAGMA foreign_keys = ON;

CREATE TABLE IF NOT EXISTS users (
    id         TEXT PRIMARY KEY,
    name       TEXT NOT NULL,
    role       TEXT NOT NULL CHECK (role IN ('owner', 'cashier')),
    pin_hash   TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE TABLE IF NOT EXISTS units (
    id         TEXT PRIMARY KEY,
    name       TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE TABLE IF NOT EXISTS categories (
    id         TEXT PRIMARY KEY,
    name       TEXT NOT NULL UNIQUE,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE TABLE IF NOT EXISTS suppliers (
    id         TEXT PRIMARY KEY,
    name       TEXT NOT NULL,
    phone      TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

-- is_cash decides whether a shift counts the method's amounts as cash or non-cash.
CREATE TABLE IF NOT EXISTS payment_methods (
    id         TEXT PRIMARY KEY,
    name       TEXT NOT NULL UNIQUE,
    is_cash    INTEGER NOT NULL DEFAULT 0,
    is_active  INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

-- avg_cost is the weighted average cost, recomputed by every goods receipt.
-- A UNIQUE barcode still lets several products have none (NULL).
CREATE TABLE IF NOT EXISTS products (
    id          TEXT PRIMARY KEY,
    name        TEXT NOT NULL,
    barcode     TEXT UNIQUE,
    unit_id     TEXT NOT NULL REFERENCES units (id),
    category_id TEXT REFERENCES categories (id),
    avg_cost    TEXT NOT NULL DEFAULT '0',
    is_active   INTEGER NOT NULL DEFAULT 1,
    created_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE INDEX IF NOT EXISTS idx_products_barcode ON products (barcode);
CREATE INDEX IF NOT EXISTS idx_products_category ON products (category_id);

-- The stock journal: a product's current stock is the sum of its movements' signed quantities;
-- there is no stock counter anywhere. document_id names the document behind the movement and
-- deliberately has no declared reference, since it points into different tables.
CREATE TABLE IF NOT EXISTS stock_movements (
    id            TEXT PRIMARY KEY,
    product_id    TEXT NOT NULL REFERENCES products (id),
    quantity      TEXT NOT NULL,
    cost_per_unit TEXT NOT NULL,
    movement_type TEXT NOT NULL CHECK (movement_type IN ('receipt', 'writeoff', 'sale')),
    document_id   TEXT,
    created_at    TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE INDEX IF NOT EXISTS idx_stock_movements_product ON stock_movements (product_id);
CREATE INDEX IF NOT EXISTS idx_stock_movements_type ON stock_movements (movement_type);

CREATE TABLE IF NOT EXISTS shifts (
    id        TEXT PRIMARY KEY,
    user_id   TEXT NOT NULL REFERENCES users (id),
    opened_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    closed_at TEXT,
    status    TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed'))
);

CREATE INDEX IF NOT EXISTS idx_shifts_status ON shifts (status);
CREATE INDEX IF NOT EXISTS idx_shifts_user ON shifts (user_id);

CREATE TABLE IF NOT EXISTS sales (
    id         TEXT PRIMARY KEY,
    shift_id   TEXT NOT NULL REFERENCES shifts (id),
    total      TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE INDEX IF NOT EXISTS idx_sales_shift ON sales (shift_id);
CREATE INDEX IF NOT EXISTS idx_sales_created ON sales (created_at);

CREATE TABLE IF NOT EXISTS sale_lines (
    id             TEXT PRIMARY KEY,
    sale_id        TEXT NOT NULL REFERENCES sales (id),
    product_id     TEXT NOT NULL REFERENCES products (id),
    quantity       TEXT NOT NULL,
    price_per_unit TEXT NOT NULL,
    line_total     TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_sale_lines_sale ON sale_lines (sale_id);

-- A sale may be paid with several methods, one row each.
CREATE TABLE IF NOT EXISTS sale_payments (
    id                TEXT PRIMARY KEY,
    sale_id           TEXT NOT NULL REFERENCES sales (id),
    payment_method_id TEXT NOT NULL REFERENCES payment_methods (id),
    amount            TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_sale_payments_sale ON sale_payments (sale_id);

-- Goods received from a supplier.
CREATE TABLE IF NOT EXISTS receipts (
    id          TEXT PRIMARY KEY,
    supplier_id TEXT REFERENCES suppliers (id),
    notes       TEXT,
    created_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE TABLE IF NOT EXISTS receipt_lines (
    id            TEXT PRIMARY KEY,
    receipt_id    TEXT NOT NULL REFERENCES receipts (id),
    product_id    TEXT NOT NULL REFERENCES products (id),
    quantity      TEXT NOT NULL,
    cost_per_unit TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_receipt_lines_receipt ON receipt_lines (receipt_id);

-- Spoilage and shortage. A line's quantity is stored positive and applied to stock negatively.
CREATE TABLE IF NOT EXISTS writeoffs (
    id         TEXT PRIMARY KEY,
    reason     TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE TABLE IF NOT EXISTS writeoff_lines (
    id          TEXT PRIMARY KEY,
    writeoff_id TEXT NOT NULL REFERENCES writeoffs (id),
    product_id  TEXT NOT NULL REFERENCES products (id),
    quantity    TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_writeoff_lines_writeoff ON writeoff_lines (writeoff_id);
