// A bound call's outcome as a value: its result, or the text of its failure as the page shows it.

/** The bridge rejects with the back end's text, which is shown unchanged; anything else as best it can be. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export type Settled<T> = { ok: true; value: T } | { ok: false; error: string };

/** Runs a bound call and settles with its value or its error's text; a synchronous throw counts as a failure. */
export function settle<T>(call: () => Promise<T>): Promise<Settled<T>> {
  return new Promise<T>((resolve) => resolve(call())).then(
    (value): Settled<T> => ({ ok: true, value }),
    (reason: unknown): Settled<T> => ({ ok: false, error: errorText(reason) }),
  );
}
