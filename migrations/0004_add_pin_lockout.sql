-- PIN lockout state: failed attempts since the last successful login, and the Unix time
-- (seconds) at which the current lockout ends, NULL while the user is not locked out.

ALTER TABLE users ADD COLUMN pin_failed_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE users ADD COLUMN pin_locked_until INTEGER;
