// A small outside editor as a plug-in drives the preview: it finds the instance over /_live/ping and
// then pushes its unsaved text or reports its cursor line. Prints each reply as one JSON line.
//   node outside_editor.mjs PORT TOKEN push FILE TEXT_FILE
//   node outside_editor.mjs PORT TOKEN cursor FILE LINE
const [port, token, action, file, value] = process.argv.slice(2);
const origin = `http://127.0.0.1:${port}`;

async function call(method, route, body) {
  const response = await fetch(origin + route, {
    method,
    headers: { 'x-quelto-token': token, ...(body ? { 'content-type': 'application/json' } : {}) },
    body: body ? JSON.stringify(body) : undefined
  });
  const answer = { status: response.status, body: await response.json() };
  console.log(JSON.stringify(answer));
  return answer;
}

const ping = await call('GET', '/_live/ping');
if (!ping.body.files.includes(file)) process.exit(2);  // no tab shows the document
if (action === 'push') {
  const { readFileSync } = await import('node:fs');
  await call('POST', '/_live/push', { path: file, content: readFileSync(value, 'utf8') });
} else if (action === 'cursor') {
  await call('POST', '/_live/cursor', { path: file, line: Number(value) });
}
