/** Stand-in until the presence badge is built. */
export function PresenceCounter() {
  return null;
}
