// Opening, closing and finding the logged-in user's cash shift.
import { invokeCommand } from './invoke'
import type { Shift, ShiftCloseSummary } from './types'

export const shiftApi = {
  openShift: (userId: string) => invokeCommand<Shift>('open_shift', { userId }),
  closeShift: (shiftId: string) => invokeCommand<ShiftCloseSummary>('close_shift', { shiftId }),
  // Null when the user has no open shift.
  getCurrentShift: (userId: string) => invokeCommand<Shift | null>('get_current_shift', { userId }),
}
