-- The selling price of a product, set by the owner; separate from the average cost.

ALTER TABLE products ADD COLUMN price TEXT NOT NULL DEFAULT '0';
