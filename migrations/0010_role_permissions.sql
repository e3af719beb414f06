-- Screens a role may open beyond its fixed rights. Only the cashier's rows are seeded;
-- a row that already exists keeps its value.

CREATE TABLE IF NOT EXISTS role_permissions (
    role       TEXT NOT NULL,
    permission TEXT NOT NULL,
    enabled    INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (role, permission)
);

INSERT OR IGNORE INTO role_permissions (role, permission, enabled) VALUES ('cashier', 'screen.inventory', 1);
INSERT OR IGNORE INTO role_permissions (role, permission, enabled) VALUES ('cashier', 'screen.reports', 0);
