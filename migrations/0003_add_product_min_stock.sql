-- A product's minimum stock: at or below it the stock report shows the product as low.

ALTER TABLE products ADD COLUMN min_stock TEXT NOT NULL DEFAULT '0';
