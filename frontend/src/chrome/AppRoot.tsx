import { useEffect, useState, type CSSProperties } from 'react';
import { GetLauncherVersion } from '../bridge/app';
import { Quit } from '../bridge/shell';
import { DRAGGABLE_PROPERTY } from '../bridge/runtime';
import './AppRoot.css';

// Custom properties are not in CSSProperties; the cast keeps the marker inline and visible.
const dragArea = { [DRAGGABLE_PROPERTY]: 'drag' } as CSSProperties;
const noDrag = { [DRAGGABLE_PROPERTY]: 'no-drag' } as CSSProperties;

/** Placeholder frame until the real window chrome lands. */
export function AppRoot() {
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    GetLauncherVersion().then(
      (value) => live && setVersion(value),
      (reason: unknown) => console.error('launcher version unavailable:', reason),
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="app-root">
      <div className="app-root__titlebar" data-testid="titlebar" style={dragArea}>
        <button
          type="button"
          className="app-root__close"
          aria-label="Close"
          style={noDrag}
          onClick={() => void Quit().catch((reason: unknown) => console.error('quit failed:', reason))}
        >
          ×
        </button>
      </div>
      <main className="app-root__body">
        <h1 className="app-root__title">QUORVALIX</h1>
        {version !== null && <p className="app-root__version">v{version}</p>}
      </main>
    </div>
  );
}
