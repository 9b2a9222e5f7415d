// What the server holds, read straight from its state directory: the annotation
// CSV files (byte-order mark, CR LF rows, quoted fields) and the document
// database (through the sqlite3 shell).
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { BIN_DIR } from './harness.mjs';

// Parses the CSV dialect of the annotation files into rows of fields.
export function parseCsv(text) {
  if (text.startsWith('\ufeff')) text = text.slice(1);
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') { row.push(field); field = ''; }
    else if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; i++; }
    else field += c;
  }
  if (field !== '' || row.length) { row.push(field); rows.push(row); }
  return rows;
}

// The rows of an annotation file as objects keyed by its header, or null when
// the file does not exist.
export function readCsvFile(path) {
  if (!existsSync(path)) return null;
  const [header, ...rows] = parseCsv(readFileSync(path, 'utf8'));
  return rows.map((r) => Object.fromEntries(header.map((h, i) => [h, r[i] ?? ''])));
}

function csvField(value) {
  const text = String(value);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

// Writes an annotation file the way the server does, to set up a state.
export function writeCsvFile(path, header, rows) {
  const lines = [header, ...rows.map((r) => header.map((h) => r[h] ?? ''))];
  writeFileSync(path, '\ufeff' + lines.map((l) => l.map(csvField).join(',') + '\r\n').join(''));
}

export const stateFile = (dashboard, name) => join(dashboard.dir, name);

export function sql(dashboard, statement) {
  const out = execFileSync('sqlite3', ['-json', join(dashboard.dir, 'dashboard.db'), statement], { encoding: 'utf8' });
  return out.trim() ? JSON.parse(out) : [];
}

export function documentFilenames(dashboard) {
  return sql(dashboard, 'SELECT filename FROM documents ORDER BY id').map((r) => r.filename);
}

// Lets the document watcher's stand-in record more documents, as papyrn would
// while the page is open.
export function addSampleDocuments(dashboard, count, seed) {
  execFileSync(join(BIN_DIR, 'papyrn-dashboard-sample'), ['--count', String(count), '--seed', String(seed)],
    { env: dashboard.env, stdio: 'ignore' });
}

// Records one document row directly, as the document watcher would, with the
// analysis fields given as an object.
export function insertDocument(dashboard, {
  filename, processedAt, status = 'ok', summary = '', fields, detail = null, backupPath = null,
}) {
  const quote = (v) => (v === null || v === undefined ? 'NULL' : `'${String(v).replace(/'/g, "''")}'`);
  sql(dashboard, `INSERT INTO documents (filename, processed_at, status, summary, converted_path, backup_path, detail,
    fields_json) VALUES (${quote(filename)}, ${quote(processedAt)}, ${quote(status)}, ${quote(summary)}, NULL,
    ${quote(backupPath)}, ${quote(detail)}, ${quote(fields ? JSON.stringify(fields) : null)})`);
}
