// The two release lists, asked for at most once per load of the front end. The stored request
// is reused on every later visit whether it succeeded or failed, so only a reload asks again.
import { GetGameReleases, GetLauncherReleases, type Release } from '../../bridge/app';

export type ReleaseKind = 'game' | 'launcher';

export type SettledList = { ok: true; releases: Release[] } | { ok: false };

interface Entry {
  request: Promise<Release[]>;
  settled?: SettledList;
}

const entries = new Map<ReleaseKind, Entry>();

function entryOf(kind: ReleaseKind): Entry {
  let entry = entries.get(kind);
  if (!entry) {
    const request = kind === 'game' ? GetGameReleases() : GetLauncherReleases();
    const created: Entry = { request };
    // Also marks a failure as handled while no page waits for it.
    request.then(
      (list) => {
        created.settled = { ok: true, releases: Array.isArray(list) ? list : [] };
      },
      () => {
        created.settled = { ok: false };
      },
    );
    entries.set(kind, created);
    entry = created;
  }
  return entry;
}

/**
 * The list of `kind`: at once when its request has already settled (so a return to a loaded tab
 * shows no loading step), else through `onSettled` once it does. Returns the settled outcome or
 * undefined while pending.
 */
export function releaseList(kind: ReleaseKind, onSettled: (outcome: SettledList) => void): SettledList | undefined {
  const entry = entryOf(kind);
  if (entry.settled) return entry.settled;
  entry.request.then(
    (list) => onSettled({ ok: true, releases: Array.isArray(list) ? list : [] }),
    () => onSettled({ ok: false }),
  );
  return undefined;
}

/** Forgets both lists, as a reload of the front end does. */
export function forgetReleaseLists(): void {
  entries.clear();
}
