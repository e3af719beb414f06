-- Marks a product as age-restricted (1): the sales screen asks for an age check when it
-- enters the cart.

ALTER TABLE products ADD COLUMN age_restricted INTEGER NOT NULL DEFAULT 0;
