-- Cancellation (storno) of a sale: the sale keeps its rows for audit and is marked cancelled,
-- each cancellation is recorded, and the stock journal is rebuilt to admit 'cancellation'.

-- Sales made before this migration become 'completed'.
ALTER TABLE sales ADD COLUMN status TEXT NOT NULL DEFAULT 'completed' CHECK (status IN ('completed', 'cancelled'));
ALTER TABLE sales ADD COLUMN cancelled_at TEXT;
ALTER TABLE sales ADD COLUMN cancellation_reason TEXT;

CREATE TABLE IF NOT EXISTS sale_cancellations (
    id         TEXT PRIMARY KEY,
    sale_id    TEXT NOT NULL REFERENCES sales (id),
    reason     TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

CREATE INDEX IF NOT EXISTS idx_sales_status ON sales (status);
CREATE INDEX IF NOT EXISTS idx_sale_cancellations_sale ON sale_cancellations (sale_id);

-- SQLite cannot change a CHECK constraint in place: copy the journal into a new table with the
-- wider check, row by row and column by column, then put it in the old one's place.
PRAGMA foreign_keys = OFF;

CREATE TABLE IF NOT EXISTS stock_movements_new (
    id            TEXT PRIMARY KEY,
    product_id    TEXT NOT NULL REFERENCES products (id),
    quantity      TEXT NOT NULL,
    cost_per_unit TEXT NOT NULL,
    movement_type TEXT NOT NULL CHECK (movement_type IN ('receipt', 'writeoff', 'sale', 'return', 'cancellation')),
    document_id   TEXT,
    created_at    TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

INSERT INTO stock_movements_new SELECT * FROM stock_movements;

DROP TABLE stock_movements;

ALTER TABLE stock_movements_new RENAME TO stock_movements;

CREATE INDEX IF NOT EXISTS idx_stock_movements_product ON stock_movements (product_id);
CREATE INDEX IF NOT EXISTS idx_stock_movements_type ON stock_movements (movement_type);

PRAGMA foreign_keys = ON;
