// The benches' eye on the X screen: build/bench/screen_region_watch, asked one command at a time
// (see its opening comment for the commands and their answers).
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

export const watcherProgram = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'build', 'bench', 'screen_region_watch');

export function startWatcher(display) {
  const child = spawn(watcherProgram, [], { env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  const ask = (command) => new Promise((resolve) => {
    waiting.push(resolve);
    child.stdin.write(command + '\n');
  });
  return { ask, stop: () => child.kill() };
}
