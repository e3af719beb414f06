#!/usr/bin/env python3
"""varno_cmd on a fresh database, fed ordinary and hostile lines: one answer line for each request, written
as the dispatcher wrote it, and exit code 0 whatever the lines hold."""
import os
import subprocess
import sys
from pathlib import Path

tool, work = sys.argv[1], Path(sys.argv[2])
work.mkdir(parents=True, exist_ok=True)
db = work / "varno.db"
db.unlink(missing_ok=True)

NO_HANDLE = "state not managed for field `app_handle` on command `{}`"
DEEP = 70_000
LOGIN_INFO = '{"ok":true,"value":{"storeName":"","storeAddress":"","openShiftUserIds":[]}}'

# (case, request line, answer line)
CASES = [
    ("unknown command", b'{"cmd":"no_such_command","args":{}}',
     '{"ok":false,"error":"Command no_such_command not found"}'),
    ("members in the command's order", b'{"cmd":"get_login_info"}', LOGIN_INFO),
    ("not JSON", b"not json", '{"ok":false,"error":"bad request line: payload is not valid JSON (byte 2)"}'),
    ("not an object", b"[1]", '{"ok":false,"error":"bad request line: a request is an object with the command\'s '
     'name in \\"cmd\\""}'),
    ("name not a text", b'{"cmd":5}', '{"ok":false,"error":"bad request line: a request is an object with the '
     'command\'s name in \\"cmd\\""}'),
    ("deep nesting", b'{"cmd":"get_units","args":' + b"[" * DEEP + b"]" * DEEP + b"}",
     '{"ok":false,"error":"bad request line: payload nested deeper than 128 levels"}'),
    ("invalid UTF-8 in an argument", b'{"cmd":"create_unit","args":{"name":"\xd0"}}',
     '{"ok":false,"error":"bad request line: payload is not valid UTF-8 (byte 38)"}'),
    ("invalid UTF-8 in the name", b'{"cmd":"get_\xffunits"}',
     '{"ok":false,"error":"bad request line: payload is not valid UTF-8 (byte 13)"}'),
    ("create_backup without the window", b'{"cmd":"create_backup","args":{}}',
     '{"ok":false,"error":"' + NO_HANDLE.format("create_backup") + '"}'),
    ("restore_from_backup without the window", b'{"cmd":"restore_from_backup","args":{}}',
     '{"ok":false,"error":"' + NO_HANDLE.format("restore_from_backup") + '"}'),
    ("still answering", b'{"cmd":"get_login_info","args":[]}', LOGIN_INFO),
]

stdin = b"".join(line + b"\n" for _, line, _ in CASES) + b"\n"
# An empty filter writes no log line, so standard output holds the answers alone.
env = dict(os.environ, LOG_LEVEL="")
run = subprocess.run([tool, str(db)], input=stdin, capture_output=True, timeout=120, env=env)
failures = []
if run.returncode != 0:
    failures.append(f"exit code {run.returncode}: {run.stderr.decode(errors='replace')[-2000:]}")
answers = run.stdout.decode("utf-8").splitlines()
if len(answers) != len(CASES):
    failures.append(f"{len(answers)} answers for {len(CASES)} requests")
for (case, _, expected), got in zip(CASES, answers):
    if got != expected:
        failures.append(f"{case}:\n  got      {got}\n  expected {expected}")
if failures:
    print("\n".join(failures))
    sys.exit(1)
