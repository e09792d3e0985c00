// The browser's own record of its threads' tasks, for the benches' --trace runs: a tracing session
// of the browser itself (its DevTools endpoint, the program started with a debugging port), which
// attaches to no page; the "toplevel" category holds every task each thread runs, the timeline's
// what a task spent its time on (scripts by function, parsing, style, layout).
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { waitFor } from '../tests/e2e/app_harness.mjs';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const { ws: WebSocket } = createRequire(path.join(root, 'ui', 'package.json'))('playwright-core/lib/utilsBundle');

// The browser program the program itself would start.
export function browserProgram() {
  return fs.existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : '/usr/bin/chromium';
}

// The monotonic clock the browser stamps its trace with, in microseconds.
export const monotonicMicros = () => Number(process.hrtime.bigint() / 1000n);

// Starts tracing the browser of a run in `folders` (started with DEBUG_PORT_ENV); `stop()` resolves to
// the trace's events.
export async function traceBrowser(folders) {
  const portFile = path.join(folders.webviewBase, 'DevToolsActivePort');
  const [port, target] = await waitFor(() => {
    const lines = fs.existsSync(portFile) ? fs.readFileSync(portFile, 'utf8').split('\n') : [];
    return lines[1] ? lines : null;
  }, { what: 'the browser\'s debugging port' });
  const socket = new WebSocket(`ws://127.0.0.1:${port}${target}`, { perMessageDeflate: false, maxPayload: 1 << 30 });
  await new Promise((resolve, reject) => socket.once('open', resolve).once('error', reject));
  let next = 0;
  const waiting = new Map();
  const events = [];
  socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    if (message.id !== undefined) waiting.get(message.id)?.(message);
    else events.push(message);
  });
  const call = (method, params = {}) => new Promise((resolve, reject) => {
    const id = ++next;
    waiting.set(id, (message) => (message.error ? reject(new Error(`${method}: ${message.error.message}`)) : resolve(message.result)));
    socket.send(JSON.stringify({ id, method, params }));
  });
  await call('Tracing.start', { transferMode: 'ReturnAsStream', traceConfig: { includedCategories: ['toplevel', 'devtools.timeline', ...(process.env.BENCH_TRACE_MORE ? process.env.BENCH_TRACE_MORE.split(',') : [])] } });
  return {
    async stop() {
      await call('Tracing.end');
      const complete = await waitFor(() => events.find((event) => event.method === 'Tracing.tracingComplete'),
        { what: 'the trace', timeout: 120000 });
      const handle = complete.params.stream;
      const parts = [];
      for (;;) {
        const { data, eof, base64Encoded } = await call('IO.read', { handle, size: 8 << 20 });
        parts.push(base64Encoded ? Buffer.from(data, 'base64').toString('utf8') : data);
        if (eof) break;
      }
      await call('IO.close', { handle });
      socket.close();
      if (process.env.BENCH_TRACE_FILE) fs.writeFileSync(process.env.BENCH_TRACE_FILE, parts.join(''));
      const parsed = JSON.parse(parts.join(''));
      return Array.isArray(parsed) ? parsed : parsed.traceEvents;
    }
  };
}

// For each renderer's main thread (each page has a renderer of its own), between `from` and `to`
// (monotonic microseconds): how long it was busy, and its tasks over 50 ms: how many, the longest and
// the longest ones' length, start (seconds after `from`) and what they spent the most time on. A loading
// page is the busiest.
export function longTasks(traceEvents, from, to) {
  const mainThreads = new Set();
  for (const event of traceEvents) {
    if (event.ph === 'M' && event.name === 'thread_name' && event.args.name === 'CrRendererMain') mainThreads.add(`${event.pid}:${event.tid}`);
  }
  const perThread = new Map();
  const steps = new Map();  // each main thread's timeline steps, in no order
  for (const event of traceEvents) {
    const key = `${event.pid}:${event.tid}`;
    if (event.ph === 'X' && mainThreads.has(key) && event.cat.includes('devtools.timeline') && event.dur) {
      if (!steps.has(key)) steps.set(key, []);
      steps.get(key).push(event);
    }
    if (event.ph !== 'X' || event.name !== 'ThreadControllerImpl::RunTask' || !mainThreads.has(key)) continue;
    if (event.ts + event.dur < from || event.ts > to) continue;
    if (!perThread.has(key)) perThread.set(key, { pid: event.pid, busy: 0, tasks: [] });
    const thread = perThread.get(key);
    thread.busy += event.dur;
    if (event.dur > 50000) thread.tasks.push({ ...event, key });
  }
  // The outermost steps inside a task, summed by what they are, the costliest first.
  const spentOn = (task) => {
    const inside = (steps.get(task.key) || []).filter((step) => step.ts >= task.ts && step.ts + step.dur <= task.ts + task.dur)
      .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const totals = new Map();
    let end = 0;
    for (const step of inside) {
      if (step.ts < end) continue;
      end = step.ts + step.dur;
      const frame = step.args?.data;
      const what = frame?.functionName || frame?.url ? `${step.name} ${frame.functionName || ''} ${(frame.url || '').split('/').pop()}:${frame.lineNumber ?? ''}` : step.name;
      totals.set(what, (totals.get(what) || 0) + step.dur);
    }
    return [...totals].sort((a, b) => b[1] - a[1]).slice(0, 3).map(([what, dur]) => `${what.trim()} ${Math.round(dur / 1000)} ms`).join('; ');
  };
  return [...perThread.entries()].sort((a, b) => b[1].busy - a[1].busy).map(([key, { pid, busy, tasks }]) => ({
    label: `renderer ${pid} (busy ${(busy / 1e6).toFixed(1)} s: ${spentOn({ key, ts: from, dur: to - from })})`,
    count: tasks.length,
    longest: tasks.length ? Math.round(Math.max(...tasks.map((t) => t.dur)) / 1000) : 0,
    over: tasks.sort((a, b) => b.dur - a.dur).slice(0, 12).sort((a, b) => a.ts - b.ts).map((t) => `${Math.round(t.dur / 1000)} ms at +${((t.ts - from) / 1e6).toFixed(1)} s [${spentOn(t)}]`)
  }));
}

// When the last call of a page function named `name` ended (monotonic microseconds), or null: with
// the later body's `takeTurn`, when the last page took its body in whole.
export function lastCallEnd(traceEvents, name) {
  let end = null;
  for (const event of traceEvents) {
    if (event.ph !== 'X' || event.name !== 'FunctionCall' || event.args?.data?.functionName !== name) continue;
    end = Math.max(end ?? 0, event.ts + event.dur);
  }
  return end;
}
