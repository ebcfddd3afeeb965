import { useCallback, useEffect, useState } from 'react';
import { GetGPUs, GetGpuPreference, SetGpuPreference } from '../../bridge/app';
import { getEnvironment } from '../../bridge/shell';
import { STORAGE_KEYS, readFlag, writeFlag } from '../../bridge/storage';
import { changeLanguage } from '../../i18n/setup';

export interface GeneralSettingsControl {
  platform: string | null;
  /** null until the list has been answered. */
  gpus: string[] | null;
  forceGpu: boolean;
  autoUpdate: boolean;
  multiInstance: boolean;
  setForceGpu: (on: boolean) => void;
  setAutoUpdate: (on: boolean) => void;
  setMultiInstance: (on: boolean) => void;
  reset: () => void;
}

const ignore = () => {};

/** The launcher's own settings: the two stored switches, the graphics preference and the environment facts. */
export function useGeneralSettings(): GeneralSettingsControl {
  const [platform, setPlatform] = useState<string | null>(null);
  const [gpus, setGpus] = useState<string[] | null>(null);
  const [forceGpu, setForceGpuState] = useState(false);
  const [autoUpdate, setAutoUpdateState] = useState(() => readFlag(STORAGE_KEYS.autoUpdate));
  const [multiInstance, setMultiInstanceState] = useState(() => readFlag(STORAGE_KEYS.multiInstance));

  useEffect(() => {
    let live = true;
    getEnvironment().then((environment) => {
      const value = environment?.platform;
      if (live && typeof value === 'string' && value !== '') setPlatform(value);
    }, ignore);
    GetGPUs().then(
      (list) => {
        if (live) setGpus(Array.isArray(list) ? list.filter((name): name is string => typeof name === 'string') : []);
      },
      () => {
        if (live) setGpus([]);
      },
    );
    GetGpuPreference().then((on) => {
      if (live) setForceGpuState(on === true);
    }, ignore);
    return () => {
      live = false;
    };
  }, []);

  const setForceGpu = useCallback((on: boolean) => {
    setForceGpuState(on);
    SetGpuPreference(on).catch(ignore);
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
    setForceGpu(false);
    setMultiInstance(false);
  }, [setAutoUpdate, setForceGpu, setMultiInstance]);

  return { platform, gpus, forceGpu, autoUpdate, multiInstance, setForceGpu, setAutoUpdate, setMultiInstance, reset };
}
