// A private X screen for the program's desktop tests: Xvfb, optionally openbox, and what X tells of
// the windows on it.
import { execFileSync, spawn } from 'node:child_process';
import { waitFor } from './app_harness.mjs';

// An X client that walks or queries windows fails with an X error when a window goes while it runs,
// and the browser makes and drops windows whenever it starts, switches tabs or ends. Every look at
// the screen's windows goes through the two helpers below, which tolerate that.
const WINDOW_GONE = /X Error|BadWindow|BadDrawable|BadMatch|No such window/;

function xClient(display, tool, args) {
  return execFileSync(tool, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

const windowWent = (error) => WINDOW_GONE.test(String(error.stderr ?? ''));

// The output of a client that lists windows (a walk of the tree, a search): a window that went during
// the walk fails it, and the walk is made again, without it. `nothingFound` is the exit status with
// which the client says it found nothing (xdotool search); it then answers the empty text.
export function listWindows(display, tool, args, { nothingFound } = {}) {
  for (let attempt = 1; ; attempt++) {
    try {
      return xClient(display, tool, args);
    } catch (error) {
      if (windowWent(error) && attempt < 20) continue;
      if (nothingFound !== undefined && error.status === nothingFound && !windowWent(error)) return '';
      throw error;
    }
  }
}

// The output of a client asked about (or told to act on) one window; null when the window has gone.
export function askWindow(display, tool, args) {
  try {
    return xClient(display, tool, args);
  } catch (error) {
    if (windowWent(error)) return null;
    throw error;
  }
}

// A window property as xprop shows it (an icon as its first picture's size); empty for a window gone
// meanwhile.
export function xprop(display, id, name) {
  return askWindow(display, 'xprop', ['-id', id, '-notype', '-len', '16', '-f', '_NET_WM_ICON', '32c', ' = $0x$1\n', name]) ?? '';
}

// The client windows the window manager manages (its _NET_CLIENT_LIST).
export function managedClients(display) {
  const list = listWindows(display, 'xprop', ['-root', '_NET_CLIENT_LIST']);
  return list.includes('#') ? list.split('#')[1].split(',').map((id) => id.trim()).filter(Boolean) : [];
}

// The lines xwininfo lists for the root window's children, or with `tree` for every window below it.
export function windowLines(display, { tree = false } = {}) {
  return listWindows(display, 'xwininfo', ['-root', tree ? '-tree' : '-children']).split('\n');
}

// The ids of the program's windows (by their class), the viewable ones alone when asked.
export function programWindows(display, { viewable = false } = {}) {
  const args = ['search', ...(viewable ? ['--onlyvisible'] : []), '--class', 'quelto'];
  return listWindows(display, 'xdotool', args, { nothingFound: 1 }).split('\n').filter(Boolean);
}

// A window's place and size on the screen and whether it is viewable, as X has it; null for a window
// gone meanwhile.
export function placeOf(display, id) {
  const info = askWindow(display, 'xwininfo', ['-id', id]);
  if (info === null) return null;
  const figure = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  return { x: figure('Absolute upper-left X'), y: figure('Absolute upper-left Y'), width: figure('Width'), height: figure('Height'),
    viewable: /IsViewable/.test(info) };
}

// Openbox on the screen, once it has taken the screen over (it names itself on the root window).
export async function startOpenbox(display) {
  const manager = spawn('/usr/bin/openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  await waitFor(() => /window id/.test(xClient(display, 'xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])), { what: 'openbox' });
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

const placeText = ({ x, y, width, height }) => `${width}x${height}+${x}+${y}`;

// The places of the program's viewable windows on the screen now, as "WxH+X+Y", off-screen ones
// left out.
export function shownPlaces(display) {
  return programWindows(display, { viewable: true }).map((id) => placeOf(display, id)).filter(Boolean)
    .filter(({ x, y, width, height }) => x + width > 0 && y + height > 0 && x < 1280 && y < 800)
    .map(placeText);
}

// Every place at which a window of the program is seen viewable while the watch runs, looked at
// every few frames; `stop()` ends the watch and answers the places seen, as "WxH+X+Y".
export function watchShownWindows(display) {
  const seen = new Set();
  let watching = true;
  const look = async () => {
    while (watching) {
      for (const id of programWindows(display, { viewable: true })) {
        const place = placeOf(display, id);
        if (place?.viewable) seen.add(placeText(place));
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
  const [shown] = windowLines(display, { tree: true }).filter(shownWindow);
  const xdo = (...args) => xClient(display, 'xdotool', args);
  xdo('windowfocus', '--sync', shown.trim().split(' ')[0]);
  return xdo;
}
