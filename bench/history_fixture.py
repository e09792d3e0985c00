"""A history database as years of writing leave it, for bench/version_history.mjs.

    python3 bench/history_fixture.py DB KEY COUNT BIG_TEXT_FILE

COUNT versions of the document KEY, one a minute up to now, with the sources, notes, hidden marks
and line counts the program records, over 500 distinct contents of a few KB; the newest version
holds the text of BIG_TEXT_FILE.
"""
import hashlib
import sqlite3
import sys
import time

SCHEMA = """
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blob(hash TEXT PRIMARY KEY, content BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS version(
  id INTEGER PRIMARY KEY, key TEXT NOT NULL, hash TEXT NOT NULL,
  epoch INTEGER NOT NULL, src TEXT NOT NULL, note TEXT,
  hidden INTEGER NOT NULL DEFAULT 0, added INTEGER, removed INTEGER);
CREATE INDEX IF NOT EXISTS idx_version_key ON version(key, epoch DESC, id DESC)
"""
SOURCES = ["quelto-edit", "external", "quelto-edit-open", "quelto-close", "external-open"]


def main():
    db_path, key, count, big_file = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    db = sqlite3.connect(db_path)
    db.executescript(SCHEMA)
    db.execute("INSERT OR REPLACE INTO meta(key, value) VALUES('schema_version', '1')")
    hashes = []
    for n in range(500):
        content = ("# Notes\n\n" + f"Draft {n}: a paragraph of the notes.\n" * (40 + n % 60)).encode()
        digest = hashlib.sha256(content).hexdigest()
        db.execute("INSERT OR IGNORE INTO blob(hash, content) VALUES(?, ?)", (digest, content))
        hashes.append(digest)
    with open(big_file, "rb") as big:
        content = big.read()
    big_hash = hashlib.sha256(content).hexdigest()
    db.execute("INSERT OR IGNORE INTO blob(hash, content) VALUES(?, ?)", (big_hash, content))
    now = int(time.time())
    rows = []
    for n in range(count):
        newest = n == count - 1
        rows.append((key, big_hash if newest else hashes[n % len(hashes)], now - (count - n) * 60,
                     SOURCES[n % len(SOURCES)], f"named {n}" if n % 97 == 0 else None,
                     1 if n % 53 == 0 else 0, n % 17, n % 11))
    db.executemany("INSERT INTO version(key, hash, epoch, src, note, hidden, added, removed) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
