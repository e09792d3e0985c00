// A private X screen for the program's desktop tests: Xvfb, optionally openbox, and what X tells of
// the windows on it.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './app_harness.mjs';

// A window property as xprop shows it (an icon as its first picture's size); empty for a window gone
// meanwhile.
export function xprop(display, id, name) {
  try {
    return execFileSync('xprop', ['-display', display, '-id', id, '-notype', '-len', '16',
      '-f', '_NET_WM_ICON', '32c', ' = $0x$1\n', name], { encoding: 'utf8' });
  } catch {
    return '';
  }
}

// The client windows the window manager manages (its _NET_CLIENT_LIST).
export function managedClients(display) {
  const list = execFileSync('xprop', ['-display', display, '-root', '_NET_CLIENT_LIST'], { encoding: 'utf8' });
  return list.includes('#') ? list.split('#')[1].split(',').map((id) => id.trim()).filter(Boolean) : [];
}

// A window's place and size on the screen, as X has it.
export function placeOf(display, id) {
  const info = execFileSync('xwininfo', ['-display', display, '-id', id], { encoding: 'utf8' });
  const figure = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: figure('Absolute upper-left X'), y: figure('Absolute upper-left Y'), width: figure('Width'), height: figure('Height') };
}

// Openbox on the screen, once it has taken the screen over (it names itself on the root window).
export async function startOpenbox(display) {
  const manager = spawn('/usr/bin/openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  await waitFor(() => /window id/.test(execFileSync('xprop', ['-display', display, '-root', '_NET_SUPPORTING_WM_CHECK'],
    { encoding: 'utf8' })), { what: 'openbox' });
  return manager;
}

// An X server of its own: Xvfb picks a free display itself and names it on the descriptor given.
// -noreset: by default the server resets whenever its last client leaves (a test's xdotool, the
// program's placement look), and a browser connecting at that moment is refused and exits with
// "Missing X server or $DISPLAY".
export async function startXScreen() {
  const server = spawn('/usr/bin/Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let named = '';
  server.stdio[3].on('data', (chunk) => { named += chunk; });
  try {
    const display = ':' + await waitFor(() => /^\d+\n/.exec(named)?.[0].trim(), { what: 'the X server' });
    return { display, stop: () => server.kill() };
  } catch (error) {
    server.kill();
    throw error;
  }
}

// Runs body(screen, keep) on an X screen of its own, with openbox managing it when asked, and takes
// it all down whatever happens. keep(thing, end) hands over what the body started: a run of the
// program (its stderr's tail then joins a failure), the user folders, a window watch. Each is ended
// last first, by `end` or else its own end() or stop(), before the screen stops. Returns the body's
// result.
export async function withXScreen(body, { openbox = false } = {}) {
  const screen = await startXScreen();
  const kept = [];
  const keep = (thing, end = () => (thing.end ?? thing.stop).call(thing)) => {
    kept.push({ thing, end });
    return thing;
  };
  try {
    if (openbox) {
      const manager = await startOpenbox(screen.display);
      keep(manager, () => manager.kill());
    }
    return await body(screen, keep);
  } catch (error) {
    for (const { thing } of kept) {
      const stderr = (thing.app ?? thing).output?.stderr;
      if (stderr !== undefined) error.message += `\n--- quelto stderr ---\n${stderr.slice(-4000)}`;
    }
    throw error;
  } finally {
    try {
      for (const { end } of kept.reverse()) await end();
    } finally {
      screen.stop();
    }
  }
}

// The ids of the program's viewable windows, a line each. The search ends with nothing found, or
// with an X error when a window it walks goes meanwhile (a browser starting makes and drops
// windows): it is then made again.
function searchShownWindows(env) {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'quelto'],
        { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (error) {
      if (!String(error.stderr).includes('X Error') || attempt === 5) return '';
    }
  }
}

// The places of the program's viewable windows on the screen now, as "WxH+X+Y", off-screen ones
// left out.
export function shownPlaces(display) {
  const env = { ...process.env, DISPLAY: display };
  const ids = searchShownWindows(env);
  const placeOrGone = (id) => {
    try {
      return placeOf(display, id);
    } catch {
      return null;  // gone since the search
    }
  };
  return ids.split('\n').filter(Boolean).map(placeOrGone).filter(Boolean)
    .filter(({ x, y, width, height }) => x + width > 0 && y + height > 0 && x < 1280 && y < 800)
    .map(({ x, y, width, height }) => `${width}x${height}+${x}+${y}`);
}

// Every place at which a window of the program is seen viewable while the watch runs, looked at
// every few frames; `stop()` ends the watch and answers the places seen, as "WxH+X+Y".
export function watchShownWindows(display) {
  const run = promisify(execFile);
  const env = { ...process.env, DISPLAY: display };
  const seen = new Set();
  let watching = true;
  const look = async () => {
    while (watching) {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--class', 'quelto'], { env }).catch(() => ({ stdout: '' }));
      for (const id of stdout.split('\n').filter(Boolean)) {
        const info = await run('xwininfo', ['-id', id], { env }).then((r) => r.stdout, () => '');
        const figure = (label) => new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1];
        if (/IsViewable/.test(info)) seen.add(`${figure('Width')}x${figure('Height')}+${figure('Absolute upper-left X')}+${figure('Absolute upper-left Y')}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
  };
  const looking = look();
  return { async stop() { watching = false; await looking; return [...seen]; } };
}

// A line of xwininfo's tree for a window of the program on the screen: not parked off screen, and
// not the browser's own 10 x 10 client leader, which is never mapped.
export function shownWindow(line) {
  return line.includes('"quelto")') && !line.includes('+-') && !line.includes('": ("chromium" "quelto")');
}

// Focuses the program's shown window on the screen; answers xdotool for that screen.
export function focusShownWindow(display) {
  const [shown] = execFileSync('xwininfo', ['-root', '-tree', '-display', display], { encoding: 'utf8' })
    .split('\n').filter(shownWindow);
  const xdo = (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } });
  xdo('windowfocus', '--sync', shown.trim().split(' ')[0]);
  return xdo;
}
