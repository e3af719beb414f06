// The first-launch offer of the demo reference data: made to the owner when the back end says the units,
// categories and payment methods are all empty, and at most once while the page is open (neither flag is
// stored, so a reload offers it again while the lists stay empty).
export interface DemoOfferState {
  visible: boolean
  handled: boolean
}

export interface DemoOfferDeps {
  isOwner(): boolean
  checkFirstLaunch(): Promise<boolean>
}

export function initialDemoOfferState(): DemoOfferState {
  return { visible: false, handled: false }
}

export interface DemoOffer {
  readonly state: DemoOfferState
  // Called with the auth store's isAuthenticated, once at start and on every change.
  authChanged(authenticated: boolean): Promise<void>
  // The dialog sent `loaded` or `close`.
  done(): void
}

export function createDemoOffer(deps: DemoOfferDeps, state: DemoOfferState = initialDemoOfferState()): DemoOffer {
  return {
    state,
    async authChanged(authenticated) {
      if (!authenticated || state.handled || !deps.isOwner()) return
      let firstLaunch: boolean
      try {
        firstLaunch = await deps.checkFirstLaunch()
      } catch (error) {
        console.warn('[FIX:demo-dialog] checkFirstLaunch failed', error)
        return
      }
      if (firstLaunch === true && !state.handled) state.visible = true
    },
    done() {
      state.handled = true
      state.visible = false
    },
  }
}
