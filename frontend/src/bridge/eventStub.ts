// For page tests: a stand-in for the runtime's `subscribe` that files each handler under its event
// name in `handlers`, so a test can deliver events; the page's payload check above it stays real.

export type EventHandlers = Map<string, Set<(payload: unknown) => void>>;

export function subscribeInto(handlers: EventHandlers) {
  return (name: string, handler: (payload: unknown) => void) => {
    const set = handlers.get(name) ?? new Set();
    set.add(handler);
    handlers.set(name, set);
    return () => set.delete(handler);
  };
}
