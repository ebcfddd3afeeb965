/** Stand-in until the mini-game is built: an overlay that closes on Escape. */
export interface RunnerGameProps {
  onClose: () => void;
}

export function RunnerGame({ onClose }: RunnerGameProps) {
  return (
    <div className="easter-egg-overlay" onKeyDown={(e) => e.key === 'Escape' && onClose()}>
      <div className="easter-egg-box" />
    </div>
  );
}
