-- Carts put aside at the till. A line keeps the product's name and prices as they were and
-- deliberately has no reference to products, so a product can go while carts still name it.

CREATE TABLE IF NOT EXISTS parked_sales (
    id         TEXT PRIMARY KEY,
    label      TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);

-- Deleting a cart deletes its lines.
CREATE TABLE IF NOT EXISTS parked_sale_lines (
    id             TEXT PRIMARY KEY,
    parked_sale_id TEXT NOT NULL REFERENCES parked_sales (id) ON DELETE CASCADE,
    product_id     TEXT NOT NULL,
    name           TEXT NOT NULL,
    quantity       TEXT NOT NULL,
    price_per_unit TEXT NOT NULL,
    line_total     TEXT NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_parked_sale_lines_parent ON parked_sale_lines (parked_sale_id);
