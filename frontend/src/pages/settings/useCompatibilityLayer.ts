import { useCallback, useEffect, useRef, useState } from 'react';
import {
  GetCompatibilityLayers,
  SelectCompatibilityLayerFolder,
  SetCompatibilityLayer,
  type CompatibilityLayers,
} from '../../bridge/app';
import { settle } from '../../bridge/settle';
import { useMountedRef } from '../../operation/useMountedRef';

/** What the back end takes for Automatic. */
export const AUTOMATIC_LAYER = 'auto';

/** A detected layer without a path cannot be chosen: the row leaves it out. */
function choosable(layers: CompatibilityLayers): CompatibilityLayers {
  return { ...layers, detected: layers.detected.filter((option) => option.path !== '') };
}

export interface CompatibilityLayerControl {
  /** null until answered, and for good when the answer failed: the row is then not drawn. */
  layers: CompatibilityLayers | null;
  /** The path the row shows: the one being set while its call is under way, else the stored one; "" is Automatic. */
  selected: string;
  /** A change or a folder dialog is under way. */
  busy: boolean;
  /** The back end's text of the last refused change, until the next change. */
  error: string | null;
  /** The back end's text of the last failed folder dialog, until the next change. */
  browseError: string | null;
  /** Sets `path` ("" or AUTOMATIC_LAYER for Automatic). */
  select: (path: string) => Promise<void>;
  /** Opens the folder dialog under `title` and sets the folder picked; a cancel changes nothing. */
  choose: (title: string) => Promise<void>;
}

/** The layer the Windows game is started through, where one is needed (Linux). */
export function useCompatibilityLayer(): CompatibilityLayerControl {
  const [layers, setLayers] = useState<CompatibilityLayers | null>(null);
  const [pending, setPending] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [browseError, setBrowseError] = useState<string | null>(null);
  // One change at a time: the control is disabled meanwhile, this also stops a click slipping in first.
  const working = useRef(false);
  const mounted = useMountedRef();

  useEffect(() => {
    let live = true;
    void settle(() => GetCompatibilityLayers()).then((answer) => {
      // A failed read hides the row: the launch says what is wrong when it matters.
      if (live && answer.ok) setLayers(choosable(answer.value));
    });
    return () => {
      live = false;
    };
  }, []);

  const store = useCallback(async (path: string) => {
    const automatic = path === '' || path === AUTOMATIC_LAYER;
    setPending(automatic ? '' : path);
    const answer = await settle(() => SetCompatibilityLayer(automatic ? AUTOMATIC_LAYER : path));
    if (!mounted.current) return;
    if (answer.ok) {
      setLayers(choosable(answer.value));
    } else {
      // Refused: the back end kept the old choice, which is what the row goes back to.
      setError(answer.error);
    }
    setPending(null);
  }, []);

  const run = useCallback(async (work: () => Promise<void>) => {
    if (working.current) return;
    working.current = true;
    setBusy(true);
    setError(null);
    setBrowseError(null);
    try {
      await work();
    } finally {
      working.current = false;
      if (mounted.current) setBusy(false);
    }
  }, []);

  const select = useCallback((path: string) => run(() => store(path)), [run, store]);

  const choose = useCallback(
    (title: string) =>
      run(async () => {
        const picked = await settle(() => SelectCompatibilityLayerFolder(title));
        if (!mounted.current) return;
        if (!picked.ok) setBrowseError(picked.error);
        else if (picked.value !== '') await store(picked.value);
      }),
    [run, store],
  );

  const stored = layers?.choice === AUTOMATIC_LAYER ? '' : (layers?.choice ?? '');
  return { layers, selected: pending ?? stored, busy, error, browseError, select, choose };
}
