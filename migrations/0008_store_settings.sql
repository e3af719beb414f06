-- Store settings as key/value rows, so that a further setting needs no schema change.
-- Only the four requisites are seeded; a key that already exists keeps its value.

CREATE TABLE IF NOT EXISTS store_settings (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL DEFAULT ''
);

INSERT OR IGNORE INTO store_settings (key, value) VALUES ('store_name', '');
INSERT OR IGNORE INTO store_settings (key, value) VALUES ('store_address', '');
INSERT OR IGNORE INTO store_settings (key, value) VALUES ('store_iin', '');
INSERT OR IGNORE INTO store_settings (key, value) VALUES ('store_phone', '');
