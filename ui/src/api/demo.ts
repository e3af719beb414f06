// The first-launch offer: whether the reference lists are all empty, and filling them with the demo set.
import { invokeCommand } from './invoke'
import type { DemoSeedResult } from './types'

export const demoApi = {
  checkFirstLaunch: () => invokeCommand<boolean>('check_first_launch'),
  seedDemoData: () => invokeCommand<DemoSeedResult>('seed_demo_data'),
}
