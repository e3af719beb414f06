-- The amount the customer handed over for a payment, or the empty text when none was given;
-- payments recorded before this column exist get the empty text.

ALTER TABLE sale_payments ADD COLUMN amount_tendered TEXT NOT NULL DEFAULT '';
