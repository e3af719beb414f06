// Who is logged in. Mirrors the back end's session and is set only through these actions; nothing of it
// is stored, so a reload of the page starts logged out.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { authApi } from '../api/auth'
import { shiftApi } from '../api/shift'
import type { User } from '../api/types'
import { usePermissionsStore } from './permissions'
import { useShiftStore } from './shift'

export const useAuthStore = defineStore('auth', () => {
  const user = ref<User | null>(null)
  const loading = ref(false)
  const isAuthenticated = computed(() => user.value !== null)
  const isOwner = computed(() => user.value?.role === 'owner')

  function setUser(next: User | null): void {
    user.value = next
  }

  // Clears everything, authenticates, then fills in the order user, permissions, current shift. The two
  // reads after a successful authenticate are best effort: their failure leaves the defaults in place.
  // A second call while one runs does nothing.
  async function login(userId: string, pin: string): Promise<void> {
    if (loading.value) return
    const shift = useShiftStore()
    const permissions = usePermissionsStore()
    loading.value = true
    try {
      user.value = null
      shift.clearShift()
      permissions.clear()
      let answered: User
      try {
        answered = await authApi.authenticate(userId, pin)
      } catch (error) {
        user.value = null
        shift.clearShift()
        permissions.clear()
        throw error
      }
      setUser(answered)
      await permissions.load()
      try {
        const current = await shiftApi.getCurrentShift(answered.id)
        if (current) shift.setShift(current)
      } catch (error) {
        console.warn('[Auth] current shift unavailable', error)
      }
    } finally {
      loading.value = false
    }
  }

  // Only once the back end has ended its session does the page forget the user; a refusal leaves all
  // three stores as they were and rejects with the mapped error.
  async function logout(): Promise<void> {
    await authApi.logout()
    user.value = null
    useShiftStore().clearShift()
    usePermissionsStore().clear()
  }

  return { user, loading, isAuthenticated, isOwner, setUser, login, logout }
})
