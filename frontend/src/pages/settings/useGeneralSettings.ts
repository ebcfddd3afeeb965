import { useCallback, useEffect, useRef, useState } from 'react';
import { GetGPUs, GetGpuPreference, SetGpuPreference } from '../../bridge/app';
import { getEnvironment } from '../../bridge/shell';
import { STORAGE_KEYS, readFlag, writeFlag } from '../../bridge/storage';
import { useMotionSetting, type MotionLevel } from '../../motion/motion';
import { changeLanguage } from '../../i18n/setup';
import { settle } from '../../bridge/settle';
import { useMountedRef } from '../../operation/useMountedRef';

export interface GeneralSettingsControl {
  platform: string | null;
  /** null until the list has been answered. */
  gpus: string[] | null;
  forceGpu: boolean;
  /** The back end's text of a failed graphics-preference write, until the switch changes again. */
  forceGpuError: string | null;
  autoUpdate: boolean;
  multiInstance: boolean;
  /** The player's motion choice; the page moves by the stricter of it and the system's preference. */
  motion: MotionLevel;
  setForceGpu: (on: boolean) => Promise<void>;
  setAutoUpdate: (on: boolean) => void;
  setMultiInstance: (on: boolean) => void;
  setMotion: (level: MotionLevel) => void;
  reset: () => void;
}

const ignore = () => {};

/**
 * The launcher's own settings: the two stored switches, the motion choice, the graphics preference
 * and the environment facts.
 */
export function useGeneralSettings(): GeneralSettingsControl {
  const [platform, setPlatform] = useState<string | null>(null);
  const [gpus, setGpus] = useState<string[] | null>(null);
  const [forceGpu, setForceGpuState] = useState(false);
  const [forceGpuError, setForceGpuError] = useState<string | null>(null);
  // Counts the switch's changes, so the answer to an older write does not undo a newer one.
  const forceGpuChanges = useRef(0);
  const [autoUpdate, setAutoUpdateState] = useState(() => readFlag(STORAGE_KEYS.autoUpdate));
  const [multiInstance, setMultiInstanceState] = useState(() => readFlag(STORAGE_KEYS.multiInstance));
  const [motion, setMotion] = useMotionSetting();

  const mounted = useMountedRef();

  useEffect(() => {
    let live = true;
    getEnvironment().then((environment) => {
      if (live && environment.platform !== '') setPlatform(environment.platform);
    }, ignore);
    GetGPUs().then(
      (list) => {
        if (live) setGpus(list);
      },
      () => {
        if (live) setGpus([]);
      },
    );
    GetGpuPreference().then((on) => {
      if (live) setForceGpuState(on);
    }, ignore);
    return () => {
      live = false;
    };
  }, []);

  const setForceGpu = useCallback(async (on: boolean) => {
    const change = (forceGpuChanges.current += 1);
    setForceGpuState(on);
    setForceGpuError(null);
    const written = await settle(() => SetGpuPreference(on));
    if (written.ok || !mounted.current || change !== forceGpuChanges.current) return;
    // Nothing was stored: the switch goes back to what is.
    setForceGpuError(written.error);
    const stored = await settle(() => GetGpuPreference());
    if (mounted.current && change === forceGpuChanges.current) setForceGpuState(stored.ok ? stored.value : !on);
  }, []);
  const setAutoUpdate = useCallback((on: boolean) => {
    setAutoUpdateState(on);
    writeFlag(STORAGE_KEYS.autoUpdate, on);
  }, []);
  const setMultiInstance = useCallback((on: boolean) => {
    setMultiInstanceState(on);
    writeFlag(STORAGE_KEYS.multiInstance, on);
  }, []);

  const reset = useCallback(() => {
    void changeLanguage('fr');
    setAutoUpdate(false);
    void setForceGpu(false);
    setMultiInstance(false);
  }, [setAutoUpdate, setForceGpu, setMultiInstance]);

  return {
    platform,
    gpus,
    forceGpu,
    forceGpuError,
    autoUpdate,
    multiInstance,
    motion,
    setForceGpu,
    setAutoUpdate,
    setMultiInstance,
    setMotion,
    reset,
  };
}
